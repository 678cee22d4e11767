#pragma once

#include "records/CWQModelBase.h"

#include <QMetaType>

// A file exchanged with the resource server: its server identity, description, cipher and
// local copy.
class CWQModelResourceInfo : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    QString resourceId; // the local path stands in until the server knows the file
    QString mimeType;
    QString uri;
    QString fileName;
    qint64 size = 0;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
    QString filePath;
    QString systemFileName;
    QString md5;
    qint32 isEncrypted = 0;
    qint32 cipherAlgorithm = 0;
    qint64 fileSize = 0;
    QString cipherKey; // local store only, never in a map
    QString resUrl;
    QString fileMd5;
    // Local store only: the deciphered copy, its state and a picture's size.
    QString localPath;
    qint32 status = 0;
    qint32 imgWidth = 0;
    qint32 imgHeight = 0;
    QString appId; // the application an upload belongs to; memory only
};

Q_DECLARE_METATYPE(CWQModelResourceInfo*)
