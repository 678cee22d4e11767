#pragma once

#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQWidget.h"

class QLabel;
class QPushButton;
class QTextEdit;

// The update notice: the offered version and its description, with "Update", which leads to
// the controller's one download dialog, and "Cancel".
class CWQUpdateInfoWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQUpdateInfoWidget(QWidget* parent);
    ~CWQUpdateInfoWidget() override;

    // Shows the fields set before: the title with versionMajor and the description.
    void updateInfoText();

    QString desc;
    QString versionMajor;
    QString versionMin;
    QString url;

    QLabel* lblVerNew = nullptr;
    QTextEdit* txtUpdateInfo = nullptr;
    QPushButton* btnUpdateInfoOK = nullptr;
    QPushButton* btnUpdateInfoCancel = nullptr;

signals:
    void widgetClose();
    // The user closed the offer of that version without taking it.
    void declined(const QString& versionMin);

public slots:
    void on_btnUpdateInfoOK_clicked();
    void on_btnUpdateInfoCancel_clicked();
};

// The update notice in a frame of its own, for the about page.
// Owner: itself (deleted on close); its opener is told by destroyed().
class CWQUpdateInfoDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQUpdateInfoDlg();
    ~CWQUpdateInfoDlg() override;

    void setDesc(const QString& desc);
    void setVersionMajor(const QString& versionMajor);
    void setVersionMin(const QString& versionMin);
    void setUrl(const QString& url);

    CWQUpdateInfoWidget* updateInfoWidget = nullptr;
};
