#pragma once

#include "tools/localserver/CWQLocalHandlers.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// The resource commands of the local server over files in a temporary folder: uploads
// whole or in parts, downloads by range, content lookup by MD5, save-as.
class ResourceHandlers {
public:
    using Reply = CWQLocalReply;
    struct Stored {
        QString fileName;
        QString mimeType;
        QString md5;
        qint64 size = 0;
        // Enciphered resources: the plain size and MD5, where HTTP serves them, their key.
        qint64 plainSize = -1;
        QString plainMd5;
        QString resUrl;
        QString cipherKey;
    };

    ResourceHandlers();
    // Keeps the resources in this folder from now on, with those stored there before
    // (empty: a temporary folder that goes with the server).
    void setFolder(const QString& folder);
    bool handles(quint32 command) const;
    Reply handle(quint32 command, const QVariantMap& request, const QByteArray& binary);

    // Test controls.
    void putResource(const QString& resId, const QByteArray& content, const QString& fileName,
        const QString& mimeType = QStringLiteral("application/octet-stream"));
    // An enciphered resource: content is the stored form, fetched over HTTP at resUrl.
    void putEnciphered(const QString& resId, const QByteArray& content, const QByteArray& plain,
        const QString& resUrl, const QString& cipherKey, const QString& fileName = QString(),
        const QString& mimeType = QStringLiteral("application/octet-stream"));
    // The file that holds a resource's stored form.
    QString pathOf(const QString& resId) const;
    QString cipherKeyOf(const QString& resId) const { return m_stored.value(resId).cipherKey; }
    // The MD5 the records of this resource announce (a wrong one makes downloads fail).
    void setAnnouncedMd5(const QString& resId, const QString& md5) { m_announcedMd5.insert(resId, md5); }
    bool hasResource(const QString& resId) const { return m_stored.contains(resId); }
    // What is held for a resource, null when it is not.
    const Stored* stored(const QString& resId) const
    {
        const auto it = m_stored.constFind(resId);
        return it == m_stored.constEnd() ? nullptr : &it.value();
    }
    // The stored size of a resource, -1 when it is not held.
    qint64 sizeOf(const QString& resId) const
    {
        return m_stored.value(resId, Stored { {}, {}, {}, -1 }).size;
    }
    QByteArray content(const QString& resId) const;
    // Refuses the next count part requests of either direction with a state code.
    void refuseParts(int count) { m_refuseParts = count; }

private:
    QVariantMap infoOf(const QString& resId) const;
    bool store(
        const QString& resId, const QByteArray& content, const QString& fileName, const QString& mimeType);
    // A whole picture also gets the sizes clients show it at: "<id without suffix>_200"
    // and "_96", each fitted into that many pixels square (never enlarged).
    void storeSizeVariants(
        const QString& resId, const QByteArray& content, const QString& fileName, const QString& mimeType);

    QTemporaryDir m_dir;
    QString m_folder;
    QHash<QString, Stored> m_stored;
    QHash<QString, QString> m_announcedMd5;
    int m_refuseParts = 0;
    QFile m_index;
};
