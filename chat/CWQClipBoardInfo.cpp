#include "chat/CWQClipBoardInfo.h"

#include "chat/ChatLog.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

namespace {
const QMimeData* mime()
{
    return QApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

bool isInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && !root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}
} // namespace

namespace {
CWQClipBoardInfo* g_info = nullptr;

// The encoded picture another program offers, in the first of the formats we send; the
// bytes are taken as they are, so nothing is decoded or encoded on the window thread.
QByteArray pastedPictureFormat(const QMimeData& data)
{
    for (const char* format : { "image/png", "image/jpeg", "image/gif", "image/bmp" })
        if (data.hasFormat(QLatin1String(format)))
            return format;
    return QByteArray();
}

QString pastedPicturePath(const QByteArray& suffix)
{
    const QString folder = CWQSettingsGlobal::instance()->getCopypastePath();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/cp_") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QLatin1Char('.') + QString::fromLatin1(suffix);
}

// The pasted picture written to the copy-paste folder; empty when none was, or when its
// header is refused by the picture gate (it would cost more than it may to show or send).
QString savePastedPicture(const QMimeData& data)
{
    const QByteArray format = pastedPictureFormat(data);
    if (format.isEmpty()) {
        // A picture this program copied is held decoded already.
        const QImage image = qvariant_cast<QImage>(data.imageData());
        const QString file = pastedPicturePath("png");
        if (image.isNull() || !image.save(file, "PNG"))
            return QString();
        CWQPrivateFolder::makePrivate(file);
        return file;
    }
    QByteArray bytes = data.data(QLatin1String(format));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const CWQPictureHeader header = CWQPictureHeader::read(&buffer);
    if (CWQPictureGate::judge(header) != CWQPictureGate::Verdict::Fits) {
        qCInfo(lcChat) << "pasted picture refused:" << header.format << header.size;
        return QString();
    }
    const QString file = pastedPicturePath(header.format);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QString();
    CWQPrivateFolder::makePrivate(file);
    return file;
}
}

CWQClipBoardInfo* CWQClipBoardInfo::instance()
{
    if (!g_info)
        g_info = new CWQClipBoardInfo;
    return g_info;
}

void CWQClipBoardInfo::release()
{
    delete g_info;
    g_info = nullptr;
}

void CWQClipBoardInfo::getClipBoardInfo()
{
    const QMimeData* data = mime();
    if (!data)
        return;
    // What the user copied may be private: the log gets its kinds and sizes, never its content.
    qCDebug(lcChat) << "listFormats:" << data->formats();
    if (data->hasImage())
        qCDebug(lcChat) << "has hasImage";
    if (data->hasHtml())
        qCDebug(lcChat) << "has hasHtml, characters:" << data->html().size();
    if (data->hasText())
        qCDebug(lcChat) << "has hasText, characters:" << data->text().size();
    if (data->hasUrls())
        qCDebug(lcChat) << "has hasUrls:" << data->urls().size();
    if (data->hasColor())
        qCDebug(lcChat) << "has hasColor";
}

QString CWQClipBoardInfo::getClipBoardHtmlInfo()
{
    const QMimeData* data = mime();
    return data && data->hasHtml() ? data->html() : QString();
}

void CWQClipBoardInfo::setClipBoardHtmlInfo(const QString& html, const QString& text)
{
    auto* data = new QMimeData;
    data->setHtml(html);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

bool CWQClipBoardInfo::canPaste()
{
    const QMimeData* data = mime();
    return data && (data->hasImage() || data->hasHtml() || data->hasText());
}

bool CWQClipBoardInfo::mayUseLocalSource(const QString& source) const
{
    const QString path = QUrl(source).toLocalFile();
    if (path.isEmpty())
        return false;
    const QMimeData* data = mime();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (data && !canonical.isEmpty()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).canonicalFilePath() == canonical)
                return true;
    }
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    return isInside(path, settings->getCopypastePath())
        || isInside(
            path, QFileInfo(CWQUtil::getUrlImageCachePath(QStringLiteral("http://x/"))).absolutePath());
}

void CWQClipBoardInfo::getImagePath(QList<QPair<QString, int>>& paths)
{
    const QMimeData* data = mime();
    if (!data)
        return;
    if (data->hasImage() || !pastedPictureFormat(*data).isEmpty()) {
        const QString file = savePastedPicture(*data);
        if (!file.isEmpty())
            paths.append(qMakePair(QUrl::fromLocalFile(file).toDisplayString(), 0));
        return;
    }
    if (!data->hasHtml())
        return;
    const QString html = data->html();
    const QString resMark = QStringLiteral("WQRESID=\"");
    const QString srcMark = QStringLiteral("src=\"");
    int found = 0;
    int p = html.indexOf(QLatin1String("<img"), 0, Qt::CaseInsensitive);
    while (p >= 0 && found < 9) {
        const int res = html.indexOf(resMark, p);
        if (res >= 0) {
            const int start = res + resMark.size();
            const int close = html.indexOf(QLatin1Char('"'), start);
            if (close < 0)
                break;
            paths.append(qMakePair(html.mid(start, close - start), 1));
            ++found;
            p = html.indexOf(QLatin1String("<img"), close, Qt::CaseInsensitive);
            continue;
        }
        const int src = html.indexOf(srcMark, p + 4, Qt::CaseInsensitive);
        if (src < 0)
            break;
        const int start = src + srcMark.size();
        const int close = html.indexOf(QLatin1Char('"'), start);
        if (close < 0)
            break;
        QString source = html.mid(start, close - start);
        p = html.indexOf(QLatin1String("<img"), close, Qt::CaseInsensitive);
        if (source.size() == 8)
            continue;
        if (source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            // Its header is judged, never decoded here: the picker decodes it off the window thread.
            const QString cached = CWQUtil::getUrlImageCachePath(source);
            if (!cached.isEmpty()
                && CWQPictureGate::judge(CWQPictureHeader::readFile(cached)) == CWQPictureGate::Verdict::Fits)
                source = QStringLiteral("file:///") + cached;
        } else if (!mayUseLocalSource(source)) {
            qCInfo(lcChat) << "pasted html names a local file that was not pasted:" << source;
            continue;
        }
        paths.append(qMakePair(source, 0));
        ++found;
    }
}

bool CWQClipBoardInfo::isDisplayExcelText()
{
    const QMimeData* data = mime();
    if (!data || !data->hasHtml() || !data->hasText() || !data->hasImage())
        return false;
    const QString html = data->html();
    const int a = html.indexOf(QLatin1String("xmlns:x=\""), 0, Qt::CaseInsensitive);
    if (a <= 0)
        return false;
    const int b = html.indexOf(QLatin1String("xmlns=\""), 0, Qt::CaseInsensitive);
    const QString part = b > a ? html.mid(a, b - a) : html.mid(a);
    return part.contains(QLatin1String("excel"), Qt::CaseInsensitive);
}

bool CWQClipBoardInfo::isDisplayImageSourcepathText()
{
    return !getSendFilePath().isEmpty();
}

QStringList CWQClipBoardInfo::getSendFilePath()
{
    QStringList result;
    const QMimeData* data = mime();
    if (!data || !data->hasText() || !data->hasUrls())
        return result;
    const QString text = data->text();
    for (const QUrl& url : data->urls()) {
        const QString form = url.toString();
        if (text.contains(form))
            result << form;
    }
    return result;
}

bool CWQClipBoardInfo::isDisplayHttpFileORImg()
{
    const QMimeData* data = mime();
    if (!data || !data->hasText() || !data->hasUrls() || data->hasImage())
        return false;
    for (const QUrl& url : data->urls())
        if (!url.isLocalFile())
            return true;
    return false;
}

bool CWQClipBoardInfo::hasLocalFile()
{
    const QMimeData* data = mime();
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

QString CWQClipBoardInfo::getPlainText()
{
    const QMimeData* data = mime();
    if (!data || (!data->hasText() && !data->hasHtml()))
        return QString();
    QString text;
    if (data->hasText()) {
        text = data->text();
    } else {
        // Some programs copy only html: its text is what the user copied.
        QTextDocument document;
        document.setHtml(data->html());
        text = document.toPlainText();
    }
    text.remove(QChar(0xFFFC));
    return text;
}
