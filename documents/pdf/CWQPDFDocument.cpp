/*
 * Opens a PDF through PdfKit and hands out its pages as small objects that the view measures,
 * parses and maps to pixels. A document holder starts the kit when no library object exists,
 * open() sizes a table of empty slots, and getPage() fills a slot when asked. Pages point back to
 * their document without owning it, so page pointers end at close(), which open() and the
 * destructor also run.
 */
#include "documents/pdf/CWQPDFDocument.h"

#include "platform/pdf/PdfKit.h"

namespace {
CWQPDFLibrary* g_library = nullptr;
}

CWQPDFLibrary::CWQPDFLibrary()
{
    PdfKit::Library::startup();
}

CWQPDFLibrary::~CWQPDFLibrary()
{
    PdfKit::Library::shutdown();
}

CWQPDFLibrary* CWQPDFLibrary::instance()
{
    return g_library;
}

void CWQPDFLibrary::release()
{
    delete g_library;
    g_library = nullptr;
}

CWQPDFPage::CWQPDFPage(CWQPDFDocument* document, int index)
    : m_document(document)
    , m_index(index)
{
}

// The first call sets bit 0 whether or not the page is there, so a missing page answers -1
// afterwards without asking the kit again.
int CWQPDFPage::load()
{
    if (!(m_flags & 1)) {
        m_flags |= 1;
        PdfKit::Document* kit = m_document->kitDocument();
        m_exists = kit && kit->hasPage(m_index);
        if (m_exists)
            m_size = kit->pageSize(m_index);
    }
    return m_exists ? 1 : -1;
}

QRectF CWQPDFPage::pageBox()
{
    load();
    return m_exists ? QRectF(QPointF(0, 0), m_size) : QRectF();
}

void CWQPDFPage::parse()
{
    if (m_flags & 2)
        return;
    m_flags |= 2;
    if (load() == 1)
        m_document->kitDocument()->parsePage(m_index);
}

// QTransform applies these calls to a point in reverse order: turn, move back, scale, shift. With
// a 600 by 800 page, one turn and an 800 by 600 rectangle at the origin, the scale is 1, and page
// point (0, 0) lands at (800, 0).
QTransform CWQPDFPage::displayMatrix(const QRect& rect, int quarterTurns)
{
    load();
    if (!m_exists || m_size.isEmpty())
        return QTransform();
    // The remainder of a negative number is not positive in C++; adding 4 makes -1 into 3.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const bool sideways = turns % 2 == 1;
    const double w = sideways ? m_size.height() : m_size.width();
    const double h = sideways ? m_size.width() : m_size.height();
    QTransform matrix;
    matrix.translate(rect.left(), rect.top());
    matrix.scale(rect.width() / w, rect.height() / h);
    // Turned about the page's corner, then moved back into the rectangle.
    switch (turns) {
    case 1:
        matrix.translate(w, 0);
        break;
    case 2:
        matrix.translate(w, h);
        break;
    case 3:
        matrix.translate(0, h);
        break;
    default:
        break;
    }
    matrix.rotate(90.0 * turns);
    return matrix;
}

CWQPDFDocument::CWQPDFDocument()
{
    if (!g_library)
        g_library = new CWQPDFLibrary;
}

CWQPDFDocument::~CWQPDFDocument()
{
    close();
}

int CWQPDFDocument::open(const QString& path, const QByteArray& password)
{
    close();
    // release() may have destroyed the library since this holder was made.
    if (!g_library)
        g_library = new CWQPDFLibrary;
    switch (PdfKit::Document::open(path, password, &m_kit)) {
    case PdfKit::ParseSuccess:
        break;
    case PdfKit::ParseFileError:
        return 2;
    case PdfKit::ParseFormatError:
        return 3;
    case PdfKit::ParsePasswordError:
        return 4;
    case PdfKit::ParseHandlerError:
        return 5;
    case PdfKit::ParseCertError:
        return 6;
    default:
        m_kit.reset();
        return 1;
    }
    m_pages = QVector<CWQPDFPage*>(m_kit->pageCount(), nullptr);
    return 0;
}

bool CWQPDFDocument::close()
{
    qDeleteAll(m_pages);
    m_pages.clear();
    m_kit.reset();
    return true;
}

int CWQPDFDocument::pageCount() const
{
    return m_pages.size();
}

CWQPDFPage* CWQPDFDocument::getPage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    if (!m_pages[index])
        m_pages[index] = new CWQPDFPage(this, index);
    return m_pages[index];
}

std::shared_ptr<PdfKit::SharedDocument> CWQPDFDocument::shared() const
{
    return m_kit ? m_kit->shared() : nullptr;
}
