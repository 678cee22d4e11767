/*
 * Opens PDF files through Poppler and answers questions about their pages. Document::open() checks
 * the started flag, the file and its header before Poppler loads it, then wraps the result in a
 * SharedDocument with its own lock. That holder is reference-counted, so a render can keep the
 * document alive after the Document is gone.
 */
#include "platform/pdf/PdfKit.h"

#include <poppler-qt5.h>

#include <QFile>
#include <QMutex>

#include <atomic>

namespace PdfKit {

namespace {
std::atomic<bool> g_started { false };
}

void Library::startup()
{
    // Poppler finds the CJK character maps of poppler-data by itself; starting the kit
    // only marks it usable.
    g_started = true;
}

void Library::shutdown()
{
    // Only the flag changes; documents already open are not touched.
    g_started = false;
}

bool Library::isStarted()
{
    return g_started;
}

SharedDocument::~SharedDocument() = default;

Document::~Document() = default;

ParseResult Document::open(const QString& path, const QByteArray& password, std::unique_ptr<Document>* out)
{
    // Cleared first, so every failure leaves the caller with a null document.
    out->reset();
    QFile file(path);
    if (!g_started || path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return ParseFileError;
    const QByteArray head = file.read(1024);
    file.close();
    // The marker may sit anywhere in the first 1024 bytes, so a file with some leading bytes still
    // passes.
    if (!head.contains("%PDF-"))
        return ParseFormatError;
    // The one password is tried as both owner and user password.
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path, password, password));
    if (!document)
        return ParseFormatError;
    // A locked document has loaded, but the password was missing or wrong.
    if (document->isLocked())
        return ParsePasswordError;
    document->setRenderBackend(Poppler::Document::SplashBackend);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setPaperColor(Qt::white);
    std::unique_ptr<Document> opened(new Document);
    opened->m_shared = std::make_shared<SharedDocument>();
    opened->m_shared->document = std::move(document);
    opened->m_shared->renderLock.reset(new QMutex);
    *out = std::move(opened);
    return ParseSuccess;
}

int Document::pageCount() const
{
    return m_shared->document->numPages();
}

bool Document::hasPage(int index) const
{
    if (index < 0 || index >= pageCount())
        return false;
    std::unique_ptr<Poppler::Page> page(m_shared->document->page(index));
    return bool(page);
}

QSizeF Document::pageSize(int index) const
{
    if (index < 0 || index >= pageCount())
        return QSizeF();
    // Poppler hands over ownership of the page object, so it is deleted here after use.
    std::unique_ptr<Poppler::Page> page(m_shared->document->page(index));
    return page ? page->pageSizeF() : QSizeF();
}

void Document::parsePage(int index)
{
    // Poppler reads a page's content as it renders; there is nothing to do ahead of that
    // beyond making sure the page exists.
    Q_UNUSED(index);
}

} // namespace PdfKit
