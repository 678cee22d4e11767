/*
 * Stores callbacks in the shared CWQShellHooks object, through which the shell reaches the picture
 * viewer, the screen capture, the PDF library and the picture loaders. Nothing is created here:
 * each callback does its work when the shell calls it, so install() has to run before the first
 * use of a hook.
 */
#include "documents/CWQDocumentsSubsystem.h"

#include "documents/CWQImgLoaderThread.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/CWQScreenCaptureWidget.h"
#include "documents/DocumentsLog.h"
#include "documents/pdf/CWQPDFDocument.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellHooks.h"

Q_LOGGING_CATEGORY(lcDocuments, "vokara.documents")

void CWQDocumentsSubsystem::install()
{
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.createPictureShowDialog = [] { return new CWQPictureShowDialog; };
    // The message view's and the notice pages' pictures open in the controller's one viewer.
    hooks.showPictures = [](const QString& resId, const QStringList& resIds) {
        if (auto* viewer
            = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog()))
            viewer->setResIDList(resId, resIds);
    };
    hooks.releasePdfLibrary = &CWQPDFLibrary::release;
    hooks.endPictureLoaders = &CWQImgLoaderThread::waitForAll;
    hooks.createScreenCaptureWidget = [] { return new CWQScreenCaptureWidget; };
    hooks.startCapture = [](QWidget* capture, QWidget* restore, Qt::WindowStates state) {
        // The shell knows the capture only as a QWidget; a null pointer or a widget of another
        // class fails the cast and the call does nothing.
        if (auto* widget = qobject_cast<CWQScreenCaptureWidget*>(capture))
            widget->startCapture(restore, int(state));
    };
}
