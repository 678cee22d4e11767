#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class CWQLabel;
class CWQPDFPackView;

namespace Ui {
// The document form: header with name, size and tools, the progress line, then the view.
class CWQDocViewPdfFormWidget {
public:
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* toobarLayout = nullptr;
    QHBoxLayout* docNameLayout = nullptr;
    CWQLabel* name = nullptr;
    QHBoxLayout* docToolbarLayout = nullptr;
    QLabel* size = nullptr;
    QGridLayout* pdfToolBarGrid = nullptr;
    QLineEdit* goPage = nullptr;
    QLabel* pageCount = nullptr;
    QPushButton* btnZoomSub = nullptr;
    QPushButton* btnZoomAdd = nullptr;
    QComboBox* cmbZoom = nullptr;
    QPushButton* btnFitPage = nullptr;
    QPushButton* btnFitWidth = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnDownload = nullptr;
    QProgressBar* docViewProgressBar = nullptr;
    QVBoxLayout* viewLayout = nullptr;
    QWidget* docOtherWidget = nullptr;
    QHBoxLayout* otherRow = nullptr;
    QLabel* fileDisable = nullptr;
    QLabel* txtCannotOpen = nullptr;
    QPushButton* btnOpenPcSoftware = nullptr;
    QLabel* txtDownloadError = nullptr;
};
} // namespace Ui

// One cloud document in the Documents tab: downloaded when missing, deciphered when stored
// enciphered, and shown as a PDF with page and zoom tools, or offered to the desktop's program.
class CWQDocViewPdfFormWidget : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQDocViewPdfFormWidget(QWidget* parent = nullptr);
    ~CWQDocViewPdfFormWidget() override;

    void setResId(const QString& resId);
    void setFileSize(const QString& size);
    void setFileName(const QString& name);
    void refreshDownloadButtons();
    void showPdf(bool show);
    void showCannotOpenPage();

    Ui::CWQDocViewPdfFormWidget* form() const { return m_ui; }
    CWQPDFPackView* pdfView() const { return m_pdfView; }
    int downloadState() const { return m_downloadState; }

public slots:
    void onpdf_pageNumChanged(int num);
    void onpdf_zoomValueChanged(int zoom);
    void on_cmbZoom_activated(int index);
    void on_btnOpen_clicked();
    void on_btnDownload_clicked();
    void on_btnOpenPcSoftware_clicked();
    void on_btnZoomIn_cliked();
    void on_btnZoomOut_cliked();
    void on_btnFitPage_clicked();
    void on_btnFitWidth_clicked();
    void clearPdfData();
    QString openDocViewFile();
    void onZoomClicked(bool zoomIn);
    void syncZoomEditText(int zoom);
    QString getNextZoom(int iZoom, bool bZoomIn);
    void on_btnGoPageEditingFinished();
    void on_cmbZoomEditTextChanged(QString text);
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

private:
    static int zoomNumber(const QString& text);
    void setZoomText(const QString& text);
    void listen(bool on);
    // Drops an enciphered document's local copy and downloads it again, once; false otherwise.
    bool fetchAgain();

    Ui::CWQDocViewPdfFormWidget* m_ui;
    CWQPDFPackView* m_pdfView = nullptr;
    int m_downloadState = 0;
    QString m_resId;
    QString m_fileSize;
    int m_pendingView = 0;
    QStringList m_zoomList;
    bool m_listening = false;
    bool m_deciphering = false;
    // A local copy that would not decipher or open was dropped and fetched once more.
    bool m_fetchedAgain = false;
};
