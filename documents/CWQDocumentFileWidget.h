#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

class CWQLabel;
class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

// The card of one file sent into a group conversation: icon, name, size and time, with
// Download (then OpenDir), Save into the user's documents, open, and Save As from its menu;
// while the file is transferred a percentage and a thin bar stand in for the buttons.
class CWQDocumentFileWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQDocumentFileWidget();
    ~CWQDocumentFileWidget() override;

    // attachmentName is the file name, a comma, one separating character and the size text;
    // sendingState 1 sending, 0 sent, -2 failed.
    void setDocumentInfo(const QString& attachmentName, qint64 sendTime, const QString& resId,
        const QString& mimeType, int sendingState);

    // Writes the file to target (downloading or deciphering it first when needed); the
    // outcome shows on the card, a failure also in a message box.
    void saveAs(const QString& target);

    QString resId() const { return m_resId; }
    bool isDownloaded() const { return m_downloaded; }
    bool isTransferring() const { return m_transferring; }
    bool isSaved() const { return m_saved; }
    QLabel* progressLabel() const { return lblProgessValue; }
    QProgressBar* progressBar() const { return progressDocDownload; }
    QPushButton* downloadButton() const { return btnDocDownload; }
    QPushButton* saveButton() const { return btnDocSave; }
    QPushButton* openButton() const { return btnDocOpenFile; }
    CWQLabel* nameLabel() const { return lblDocName; }

signals:
    // The outcome of a save as: the target and whether it holds the file now.
    void savedAs(const QString& target, bool ok);

public slots:
    virtual void onBtnDownloadDoc();
    virtual void onBtnSaveDoc();
    virtual void onBtnOpenDocFile();
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap retData);
    void onNotifyRefresh(
        qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString statDesc, QVariantMap retData);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void startDownload();
    void endTransfer();
    bool completeIfPresent();
    void refreshDownloadButton();
    void refreshProgressView();
    void showOpenButton(bool shown);
    // The step of a pending save as that the card's state allows now.
    void continueSaveAs();
    void finishSaveAs(bool ok);

    QLabel* lblDocIcon;
    CWQLabel* lblDocName;
    QLabel* lblDocSize;
    QLabel* lblDocTime;
    QLabel* lblProgessValue;
    QProgressBar* progressDocDownload;
    QPushButton* btnDocDownload;
    QPushButton* btnDocSave;
    QPushButton* btnDocOpenFile;
    QFrame* hlineBottom;
    QHBoxLayout* horizontalLayout;

    QString m_resId;
    QString m_documentName;
    QString m_mimeType;
    bool m_downloaded = false;
    bool m_transferring = false;
    bool m_saved = false;
    bool m_saving = false;
    int m_sendingState = 0;
    qint64 m_transferStartMs = 0;
    // This card asked for the deciphered copy to open it.
    bool m_openWhenDeciphered = false;
    // A save as waiting for the download or the deciphered copy.
    QString m_saveAsTarget;
};
