/*
 * Gives the shell a factory for the documents tab; each call makes a new dialog and returns it.
 */
#include "documents/tab/CWQDocumentsTabSubsystem.h"

#include "documents/tab/CWQDocAndFavListDlg.h"
#include "documents/tab/DocumentsTabLog.h"
#include "shell/CWQShellHooks.h"

Q_LOGGING_CATEGORY(lcDocumentsTab, "vokara.documentstab")

void CWQDocumentsTabSubsystem::install()
{
    CWQShellHooks::instance().createDocumentsTab = [] { return new CWQDocAndFavListDlg; };
}
