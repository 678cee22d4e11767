#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQMovedDialog.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQUpdateInfoDlg;
class QLabel;
class QPushButton;

// "The current version is newest!", the about page's answer when no update is offered.
// Owner: itself (deleted on close); the about page is told by destroyed().
class CWQNewestVersionDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQNewestVersionDlg();
    ~CWQNewestVersionDlg() override;
};

// The about page: product and version, the maker's lines and web site, "Check update" and
// the feedback dialog.
class CWQAboutDialog : public CWQWidget {
    Q_OBJECT

public:
    static const QString kUpdateTag;

    CWQAboutDialog();
    ~CWQAboutDialog() override;

    CWQUpdateInfoDlg* updateInfoDlg = nullptr;
    CWQNewestVersionDlg* newestVersionDlg = nullptr;

    QLabel* ver = nullptr;
    QLabel* web = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnFeedBack = nullptr;

    // The maker's web site, opened by the link.
    static QString webSiteAddress();

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_web_linkActivated(const QString& link);
    void on_btnUpdate_clicked();
    void closeUpdateInfoDlg();
    void createUpdateInfoDlg();
    void createNewestVersinDlg();
    void on_btnFeedBack_clicked();
};
