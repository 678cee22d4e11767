#include "documents/tab/CWQUploadRule.h"

#include "modules/CWQModuleReqResource.h"

#include <QCoreApplication>

QString CWQUploadRule::refusal(qint64 size)
{
    if (size >= CWQModuleReqResource::kMaxFileSize)
        return QCoreApplication::translate("CWQUploadRule", "The file size should not beyond 100MB.!");
    if (size < 1)
        return QCoreApplication::translate("CWQUploadRule", "The file size should not be 0 byte.!");
    return QString();
}
