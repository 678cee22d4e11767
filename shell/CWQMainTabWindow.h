#pragma once

#include "shell/widgets/CWQMovedDialog.h"

// The main window. For now an empty frame with the title strip height that the
// native window services use; its tabs and pages come with the main-window subsystem.
class CWQMainTabWindow : public CWQMovedDialog {
    Q_OBJECT

public:
    explicit CWQMainTabWindow(QWidget* parent = nullptr);

    // The caption strip's height, scaled.
    int titleHeight() const { return m_titleHeight; }
};
