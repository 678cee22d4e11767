#include "documents/CWQDocumentsSubsystem.h"

#include "documents/CWQPictureShowDialog.h"
#include "documents/DocumentsLog.h"
#include "documents/pdf/CWQPDFDocument.h"
#include "shell/CWQShellHooks.h"

Q_LOGGING_CATEGORY(lcDocuments, "vokara.documents")

void CWQDocumentsSubsystem::install()
{
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.createPictureShowDialog = [] { return new CWQPictureShowDialog; };
    hooks.releasePdfLibrary = &CWQPDFLibrary::release;
}
