/*
 * Logs a warning where no message box is installed; CWQUtil::openLocalFile and showInFolder queue
 * these calls through the application object.
 */
#include "core/CWQUnopenedFileNotice.h"

#include "core/CoreLog.h"

template <>
CWQSeamSlot CWQSeam<CWQUnopenedFileNotice>::s_slot { "CWQUnopenedFileNotice", lcCore,
    &cwqSeamFallback<CWQUnopenedFileNotice> };
static const CWQSeamList listed(CWQUnopenedFileNotice::s_slot);

void CWQUnopenedFileNotice::noProgramFor(const QString& path)
{
    qCWarning(lcCore) << "no program opened" << path << "and nobody told the user";
}

void CWQUnopenedFileNotice::programNotOpened(const QString& path)
{
    // Reached without trying the desktop's launcher, unlike noProgramFor, which follows a failed
    // attempt.
    qCWarning(lcCore) << "a program" << path << "was not opened and nobody told the user";
}

void CWQUnopenedFileNotice::noFileManagerFor(const QString& folder)
{
    qCWarning(lcCore) << "no file manager showed" << folder << "and nobody told the user";
}
