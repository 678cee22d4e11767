#pragma once

#include "shell/widgets/CWQMovedDialogWin.h"

// The base of the client's dialogs: the frame, with tooltips shown also while the
// dialog is inactive.
class CWQMovedDialog : public CWQMovedDialogWin {
public:
    explicit CWQMovedDialog(QWidget* parent = nullptr);
};
