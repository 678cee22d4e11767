#pragma once

#include <QAbstractScrollArea>

class CWQPDFDocument;
class CWQ_PDFView;

// Shows every page of one PDF file in a scrolling column with zoom codes (a percent, 0 for
// 100, -1 fit width, -2 fit height, -3 fit page), keyboard paging, dragging and gliding.
class CWQPDFPackView : public QAbstractScrollArea {
    Q_OBJECT

public:
    CWQPDFPackView();
    ~CWQPDFPackView() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    CWQ_PDFView* pdfView() const { return m_view; }

signals:
    void pageNumChanged(int num);
    void zoomValueChanged(int zoom);

public slots:
    // 0, or the holder's error code 1 to 6, or 1 for a file without pages.
    int openDoc(QString filePath);
    int getPageCount();
    int getZoomValue();
    void setZoomValue(int zoom);
    bool gotoPage(int num);
    void onHorzScroll(int horzOffset, int vertOffset);
    void onVertScroll(int horzOffset, int vertOffset);
    void onScrollVertValueChange(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CWQ_PDFView* m_view = nullptr;
    CWQPDFDocument* m_document = nullptr;
};
