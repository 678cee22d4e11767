#include "app/CWQFeatureModule.h"

#include "platform/desktop/ModuleFile.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAsk.h"

#include <QCoreApplication>
#include <QLibrary>

const char* const CWQFeatureModule::kFileName = "vokara-features.so";
const char* const CWQFeatureModule::kBuildStamp = VOKARA_BUILD_STAMP;

namespace {

using Install = void (*)();

// The module's install, or null with why not. The file is checked before it is loaded (its
// static constructors run at the load), and every symbol is bound at the load: one the program
// lacks fails here, not at its first call.
Install loadModule(const QString& path, QString* why)
{
    *why = ModuleFile::check(path, QByteArray(CWQFeatureModule::kBuildStamp));
    if (!why->isEmpty())
        return nullptr;
    // Never unloaded: its code runs in every window after the sign-in until the process ends.
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto install = reinterpret_cast<Install>(module.resolve("vokaraInstallFeatures"));
    if (!install)
        *why = module.errorString();
    return install;
}

} // namespace

void CWQFeatureModule::load()
{
    const QString path = CWQStartup::companionFolder() + QLatin1Char('/') + QLatin1String(kFileName);
    QString why;
    if (const Install install = loadModule(path, &why)) {
        install();
        qCDebug(lcShell) << "feature module installed:" << path;
        return;
    }
    qCCritical(lcShell) << "the feature module did not load:" << path << why;
    const QString sentence = QCoreApplication::translate("CWQFeatureModule",
        "Vokara is not installed completely: %1 could not be loaded. Install the program again.")
                                 .arg(path);
    CWQStartup::setFeaturesMissing(sentence);
    CWQDeamonWidget* deamon = CWQDeamonWidget::existingInstance();
    CWQAsk::inform(deamon ? deamon->currentWindow() : nullptr, sentence, deamon);
}
