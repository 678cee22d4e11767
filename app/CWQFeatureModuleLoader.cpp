#include "app/CWQFeatureModule.h"

#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAsk.h"

#include <QCoreApplication>
#include <QLibrary>

const char* const CWQFeatureModule::kFileName = "vokara-features.so";

void CWQFeatureModule::load()
{
    const QString path = CWQStartup::companionFolder() + QLatin1Char('/') + QLatin1String(kFileName);
    // Never unloaded: its code runs in every window after the sign-in until the process ends.
    QLibrary module(path);
    using Install = void (*)();
    const auto install = reinterpret_cast<Install>(module.resolve("vokaraInstallFeatures"));
    if (!install) {
        qCCritical(lcShell) << "the feature module did not load:" << module.errorString();
        CWQDeamonWidget* deamon = CWQDeamonWidget::existingInstance();
        CWQAsk::inform(deamon ? deamon->currentWindow() : nullptr,
            QCoreApplication::translate("CWQFeatureModule",
                "Vokara is not installed completely: %1 could not be loaded. Install the program again.")
                .arg(path),
            deamon);
        return;
    }
    install();
    qCDebug(lcShell) << "feature module installed:" << path;
}
