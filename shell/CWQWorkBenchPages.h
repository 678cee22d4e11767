#pragma once

#include "shell/widgets/CWQStackBaseWidget.h"

class CWQModelWorkBench;
class QLabel;
class QPushButton;

// The work bench's page for an application: its icon and description, and either the start
// button (conference call; the sibling product once the organisation has it) or the note
// that the desktop version is still to come.
// Owner: the work bench tab.
class CWQWorkNeedDev : public CWQStackBaseWidget {
    Q_OBJECT

public:
    CWQWorkNeedDev();
    ~CWQWorkNeedDev() override;

    void setAppCode(CWQModelWorkBench* record);
    int getDialogType() override { return kNoDialogType; }
    // The description of an application, empty for one without.
    static QString description(int dialogType);

    QLabel* lblWorkDevImg = nullptr;
    QLabel* lblWorkInfo = nullptr;
    QLabel* lblworkDevelop = nullptr;
    QLabel* _lblWaiting = nullptr;
    QPushButton* _btnWorkStart = nullptr;
    int _dialogType = kNoDialogType;

public slots:
    void onBtnStartClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeStartButton();
};

// The work bench's page while no application is chosen.
// Owner: the work bench tab.
class CWQWorkNoSelect : public CWQStackBaseWidget {
    Q_OBJECT

public:
    CWQWorkNoSelect();
    ~CWQWorkNoSelect() override;

    int getDialogType() override { return kNoDialogType; }
};
