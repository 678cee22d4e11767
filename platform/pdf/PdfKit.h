#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}
class QMutex;

namespace PdfKit {

// Start-up and shut-down of the kit for the process; a document opens only while it runs.
class Library {
public:
    static void startup();
    static void shutdown();
    static bool isStarted();
};

// The kit's parse results.
enum ParseResult {
    ParseSuccess = 0,
    ParseFileError = 1,
    ParseFormatError = 2,
    ParsePasswordError = 3,
    ParseHandlerError = 4,
    ParseCertError = 5,
};

// What a render shares with the worker that runs it: the document stays alive, and its
// pages are rendered one at a time, for as long as any render of it is under way.
struct SharedDocument {
    std::unique_ptr<Poppler::Document> document;
    std::unique_ptr<QMutex> renderLock;
    ~SharedDocument();
};

// One open PDF file: its pages, their displayed sizes in points (the page's own rotation
// applied) and, per page, whether the kit found a page there.
class Document {
public:
    ~Document();

    // The file at path, with an optional password; ParseSuccess fills out.
    static ParseResult open(const QString& path, const QByteArray& password, std::unique_ptr<Document>* out);

    int pageCount() const;
    bool hasPage(int index) const;
    QSizeF pageSize(int index) const;
    // Makes sure the page's content has been read (fonts, objects); synchronous.
    void parsePage(int index);
    std::shared_ptr<SharedDocument> shared() const { return m_shared; }

private:
    Document() = default;
    std::shared_ptr<SharedDocument> m_shared;
};

} // namespace PdfKit
