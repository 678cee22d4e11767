/*
 * Turns the resource module's size check into a message for the user.
 */
#include "documents/tab/CWQUploadRule.h"

#include "modules/CWQModuleReqResource.h"

#include <QCoreApplication>

QString CWQUploadRule::refusal(qint64 size)
{
    if (CWQModuleReqResource::isUploadableSize(size))
        return QString();
    // The check has already failed, so a size of at least 1 is too large.
    if (size < 1)
        return QCoreApplication::translate("CWQUploadRule", "The file size should not be 0 byte.!");
    return QCoreApplication::translate("CWQUploadRule", "The file size should not beyond 100MB.!");
}
