#pragma once

#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <memory>

namespace PdfKit {
class Document;
struct SharedDocument;
} // namespace PdfKit

// The kit's start-up for the process: made by the first document holder, destroyed by the
// controller's exit, which shuts the kit down.
class CWQPDFLibrary {
public:
    CWQPDFLibrary();
    ~CWQPDFLibrary();

    static CWQPDFLibrary* instance();
    // Destroys the one instance, if any (the controller's exit).
    static void release();
};

class CWQPDFDocument;

// One page slot of an open file: sizes and the display matrix, its page read once.
class CWQPDFPage {
public:
    CWQPDFPage(CWQPDFDocument* document, int index);

    // 1 when the page exists, -1 when the file has no page there.
    int load();
    // (0, 0, width, height) in points, the page's own rotation applied; empty without a page.
    QRectF pageBox();
    void parse();
    // Page points onto the device rectangle, turned by quarter turns.
    QTransform displayMatrix(const QRect& rect, int quarterTurns);
    int index() const { return m_index; }
    CWQPDFDocument* document() const { return m_document; }

private:
    CWQPDFDocument* m_document;
    int m_index;
    QSizeF m_size;
    quint32 m_flags = 0; // bit 0 load attempted, bit 1 parsed
    bool m_exists = false;
};

// One open PDF file and its page slots, each made on first request.
class CWQPDFDocument {
public:
    CWQPDFDocument();
    ~CWQPDFDocument();

    // 0, or 1 unknown error, 2 not opened, 3 not a PDF, 4 needs a password, 5 unsupported
    // security handler, 6 certificate protected.
    int open(const QString& path, const QByteArray& password = QByteArray());
    bool close();
    int pageCount() const;
    CWQPDFPage* getPage(int index);

    PdfKit::Document* kitDocument() const { return m_kit.get(); }
    std::shared_ptr<PdfKit::SharedDocument> shared() const;

private:
    std::unique_ptr<PdfKit::Document> m_kit;
    QVector<CWQPDFPage*> m_pages;
};
