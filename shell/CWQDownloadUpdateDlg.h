#pragma once

#include "shell/widgets/CWQMovedDialog.h"

#include <functional>

class CWQConfirmDownloadDlg;
class CWQUpdateInstall;
class MTDownloader;
class QLabel;
class QProgressBar;

// The download of an offered installer: progress, a retry link after a failure, and, once
// the file and its signature are in, the install confirmation. One dialog and one downloader
// serve the whole process (the controller holds and deletes both); closing only hides it.
// Owner: the controller.
class CWQDownloadUpdateDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQDownloadUpdateDlg();
    ~CWQDownloadUpdateDlg() override;

    // The controller's dialog and downloader, made on first use.
    static CWQDownloadUpdateDlg* shared();
    static MTDownloader* sharedDownloader();

    void startDownload();

    QString url;
    CWQConfirmDownloadDlg* confirmDlg = nullptr;
    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;

public slots:
    void on_label_linkActivated(const QString& link);
    void onProgressBarValueChanged(int nValue);
    void onDownloadDone(bool bFinished, const QString& filePath);
    void closeConfirmDownloadDlg();
    void onBtnCancelClicked() override;

private:
    void showConfirmation(const QString& filePath);

    CWQUpdateInstall* m_install = nullptr;
};

// Asks before the installer runs: "Install" verifies and starts it, then the client exits so
// that it can be replaced; a file that fails the check or does not start is fetched anew.
// Owner: itself (deleted on close); the download window is told by destroyed().
class CWQConfirmDownloadDlg : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQConfirmDownloadDlg();
    ~CWQConfirmDownloadDlg() override;

    // What runs once the installer has started; the controller's exit routine by default.
    static void setExitRoutine(const std::function<void()>& routine);

    QString filePath;
    QString url;

public slots:
    void onBtnOKClicked() override;
};
