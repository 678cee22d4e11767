#include "shell/CWQShellHooks.h"

#include "shell/CWQSysSettingsDialog.h"
#include "shell/CWQWorkBenchTab.h"

CWQShellHooks& CWQShellHooks::instance()
{
    // The settings window and the work bench are the shell's own; the subsystems above fill in
    // the rest at start-up.
    static CWQShellHooks hooks = [] {
        CWQShellHooks defaults;
        defaults.showSysSettingsDialog = [] { CWQSysSettingsDialog::showShared(); };
        defaults.createWorkBenchTab = [] { return new CWQWorkBenchTab; };
        return defaults;
    }();
    return hooks;
}
