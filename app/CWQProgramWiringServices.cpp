#include "app/CWQProgramWiring.h"

#include "documents/CWQQRCodeSubsystem.h"
#include "modules/CWQServiceStartup.h"
#include "platform/DesktopShell.h"
#include "shell/CWQShellWidgetServices.h"

void CWQProgramWiring::installServices()
{
    // The service layer first: the registry and the store answer the seams of every layer
    // below it (directory, protocol link, resource store, web fetch, store look-up).
    CWQServiceStartup::install([](const QUrl& url) { DesktopShell::openUrl(url); });
    // The shell: the controller and the resource module behind the common widgets.
    CWQShellWidgetServices::install();
    // The QR sign-in's code widget.
    CWQQRCodeSubsystem::install();
}

QStringList CWQProgramWiring::hooksNotBuiltYet()
{
    return {};
}
