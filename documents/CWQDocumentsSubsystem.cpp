#include "documents/CWQDocumentsSubsystem.h"

#include "documents/CWQPictureShowDialog.h"
#include "documents/CWQScreenCaptureWidget.h"
#include "documents/DocumentsLog.h"
#include "documents/pdf/CWQPDFDocument.h"
#include "shell/CWQShellHooks.h"

Q_LOGGING_CATEGORY(lcDocuments, "vokara.documents")

void CWQDocumentsSubsystem::install()
{
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.createPictureShowDialog = [] { return new CWQPictureShowDialog; };
    hooks.releasePdfLibrary = &CWQPDFLibrary::release;
    hooks.createScreenCaptureWidget = [] { return new CWQScreenCaptureWidget; };
    hooks.startCapture = [](QWidget* capture, QWidget* restore, Qt::WindowStates state) {
        if (auto* widget = qobject_cast<CWQScreenCaptureWidget*>(capture))
            widget->startCapture(restore, int(state));
    };
}
