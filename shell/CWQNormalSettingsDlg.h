#pragma once

#include "shell/widgets/CWQWidget.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The general page: the download folder, start with the desktop session, and what the main
// window's close button does. Every change is stored at once.
class CWQNormalSettingsDlg : public CWQWidget {
    Q_OBJECT

public:
    CWQNormalSettingsDlg();
    ~CWQNormalSettingsDlg() override;

    QLineEdit* lineEdit = nullptr;
    QLabel* lblDefaultDocPath = nullptr;
    QCheckBox* autoRunChkBox = nullptr;
    QRadioButton* minimizedRadioBtn = nullptr;
    QRadioButton* exitRadioBtn = nullptr;

public slots:
    void on_exitRadioBtn_clicked();
    void on_minimizedRadioBtn_clicked();
    void on_autoRunChkBox_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
