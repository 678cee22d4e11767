#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QVariantMap>

#include <memory>

class CWQLabel;
class CWQModelResourceInfo;
class QLabel;
class QPushButton;

// One attachment slot of a notice or of a choice option: a picked file is uploaded at once,
// its progress shown, and a failed upload retried or dropped. The owners read the state and
// the record's resourceId when they send; they never upload themselves.
class CWQMicroUploaderWidget : public CWQWidget {
    Q_OBJECT
public:
    enum State { Empty = 0, Uploading = 1, Failed = 2, Uploaded = 3 };

    explicit CWQMicroUploaderWidget(QWidget* parent = nullptr);
    ~CWQMicroUploaderWidget() override;

    int uploadState() const { return m_uploadState; }
    int uploadPercent() const { return m_uploadPercent; }
    // The chosen file's record; null while the slot is empty.
    CWQModelResourceInfo* resInfo() const { return m_resInfo.get(); }
    // Steps after the file dialog: checks the size and starts the upload of that file.
    void startUpload(const QString& path);

    QPushButton* addButton() const { return btnMicUploader; }
    QPushButton* retryButton() const { return btnUploadRetry; }
    QPushButton* cancelButton() const { return btnUploadCancel; }
    QPushButton* deleteButton() const { return btnUploadFileDelete; }
    QLabel* percentLabel() const { return lblUploaderPercent; }
    CWQLabel* fileNameLabel() const { return lblUploadFileName; }

signals:
    void selected(CWQModelResourceInfo* resInfo);
    void removed();

public slots:
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData);
    void on_btnMicUploader_clicked();
    void on_btnUploadRetry_clicked();
    void on_btnUploadCancel_clicked();
    void on_btnUploadFileDelete_clicked();

private:
    void buildForm();
    void setState(int state);
    void setPercent(int percent);
    void clearSlot();

    QLabel* lblImgUploader;
    QPushButton* btnMicUploader;
    QLabel* lblUploaderPercent;
    QLabel* lblUploadFail;
    QPushButton* btnUploadRetry;
    QPushButton* btnUploadCancel;
    CWQLabel* lblUploadFileName;
    QPushButton* btnUploadFileDelete;

    int m_uploadState = Empty;
    int m_uploadPercent = 0;
    std::unique_ptr<CWQModelResourceInfo> m_resInfo;
};
