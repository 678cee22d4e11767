#pragma once

#include "shell/widgets/CWQWidget.h"

namespace Ui {
class CWQImageRectDlg;
}

// The banner picture at the top of the update dialog.
class CWQImageRectDlg : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQImageRectDlg(QWidget* parent = nullptr);
    ~CWQImageRectDlg() override;

private:
    Ui::CWQImageRectDlg* m_ui;
};
