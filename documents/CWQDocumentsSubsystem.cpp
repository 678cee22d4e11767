#include "documents/CWQDocumentsSubsystem.h"

#include "documents/DocumentsLog.h"
#include "shell/CWQShellHooks.h"

Q_LOGGING_CATEGORY(lcDocuments, "vokara.documents")

void CWQDocumentsSubsystem::install()
{
    (void)CWQShellHooks::instance();
}
