#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The process from its start to the event loop and the little after it, step by step
// in the order main runs them; the steps are apart so tests can run them one by one.
namespace CWQStartup {

// The project's one version, the one the build and the package carry.
extern const char* const kMajorVersion;
constexpr int kMinVersion = 503908;

// The whole program: returns the event loop's result, or 0 when another instance runs.
// wire installs what the sign-in window needs once the settings are loaded, before the
// controller exists; wireLater installs the rest once that window has painted, or earlier
// where ensureWired() asks for it.
int run(int argc, char** argv, const std::function<void()>& wire, const std::function<void()>& wireLater);
// Runs the wiring handed to run() for after the first paint, once: the controller calls it
// before it makes a window that the later subsystems fill.
void ensureWired();
// Set when the feature module did not load: the sentence that tells it, which the main window's
// entries that the module would fill show instead of doing nothing. Empty otherwise.
void setFeaturesMissing(const QString& sentence);
QString featuresMissing();

// Where the program's companions are looked up (the crash-dump library, the sibling
// product): beside the program in a build folder; the package's library folder for vokara
// when the program runs installed from a "bin" folder.
QString companionFolder();
// Registers the shell's compiled-in resources (skin, dictionary, pictures, catalogues).
void initResources();
// "./", the current folder and the program's folder join the library paths.
void addLibraryPaths(const QStringList& arguments);
// The conversation named by a second argument "dialogId=<id>" (case-sensitive), else empty.
QString conversationArgument(const QStringList& arguments);
// Deletes the previous run's "vokara.log" and "ptcl.log" in the data folder, with their
// rotated copies.
void removePreviousLogs(const QString& dataFolder);
// The two size rules that follow the UI scale: check box, then combo-box arrow.
QString scaledStyleRules(double scale);
// ":/lang/skin.qss", the common widgets' rules, then the scaled rules.
QString styleSheet(double scale);
// Creates a translator owned by parent, loads the catalogue (whatever the result) and installs it.
void loadTranslator(QObject* parent, const QString& path);
void installTranslators(QObject* parent);
// Fills the supplementary dictionary from ":/lang/supplement_cn.json".
void loadSupplementMap();
// First run (settings version 0): default directory server saved; later runs fill only
// what is missing.
void applyDirServerDefaults();
// After the event loop: the controller, then the pool's tasks, then the registry; nothing
// of the service layer runs after this.
void shutDown();
// The icon every window shows in task bars and switchers: the installed theme's icon named
// as the desktop entry, the built-in logo where no theme has it (or where fromTheme is false,
// before the theme is asked).
void applyWindowIcon(bool fromTheme = true);
// The stored proxy, when its type is not 0.
void applyStoredProxy();

} // namespace CWQStartup
