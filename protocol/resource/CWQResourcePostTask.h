#pragma once

#include "protocol/resource/CWQResourceTaskBase.h"
#include "records/CWQModelResourceInfo.h"

#include <QStringList>

// Uploads one local file: a save-as when the server holds the content already, else the
// whole file in one request or, above 1 MiB, only the parts the server lacks.
class CWQResourcePostTask : public CWQResourceTaskBase {
    Q_OBJECT
public:
    static constexpr qint64 kPartSize = 1048576;

    CWQResourcePostTask();
    ~CWQResourcePostTask() override;

    CWQPtclBase* nextRequest() override;
    void onResponse(const QByteArray& frame) override;

    CWQModelResourceInfo resourceInfo;
    QString existingResourceId;
    QStringList missingParts;
    qint64 uploaded = 0;
    int partCount = 0;
    int partIndex = 0;

private:
    CWQPtclBase* wholeRequest();
    CWQPtclBase* nextPartRequest();
    CWQPtclBase* newQueryPartsInfo(const QString& resId);
    void onPartReply(int code, const QString& desc);
    void onPostEnd(int code, const QString& desc);
    void fail(const char* log, const QString& reason, const QString& stateDesc);
    qint64 partLength(int part) const;
    QString partId(int part) const;
};
