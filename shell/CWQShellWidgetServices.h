#pragma once

#include "shell/widgets/CWQWidgetServices.h"

// What the common widgets get from the controller: its file-open dialog and the screen
// capture. Resource transfers stay the built-in ones until the resource module offers them.
class CWQShellWidgetServices : public CWQWidgetServices {
public:
    // Installs the one process-wide object.
    static void install();

    QString getOpenFilePath(QWidget* owner, int type) override;
    void startScreenCapture() override;
};
