#include "core/CWQCommonFile.h"

#include "core/CWQGlobal.h"
#include "core/CWQUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

// The icons live in a static library: register them whenever this file is linked in, which
// any user of the icon paths does.
static void initFileIcons()
{
    Q_INIT_RESOURCE(fileicons);
}
Q_CONSTRUCTOR_FUNCTION(initFileIcons)

namespace CWQCommon {

namespace {

struct KindOfType {
    const char* mimeType;
    const char* kind;
};

// Exact (case-sensitive) MIME types; the image/, audio/ and video/ prefixes are tested apart.
constexpr KindOfType kExactKinds[] = {
    { "application/msword", "doc" },
    { "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "doc" },
    { "application/vnd.ms-word.template.macroEnabled.12", "doc" },
    { "application/vnd.ms-word.document.macroEnabled.12", "doc" },
    { "application/vnd.openxmlformats-officedocument.wordprocessingml.template", "doc" },
    { "application/vnd.ms-excel", "xls" },
    { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xls" },
    { "application/vnd.openxmlformats-officedocument.spreadsheetml.template", "xls" },
    { "application/vnd.ms-excel.template.macroEnabled.12", "xls" },
    { "application/vnd.ms-excel.sheet.macroEnabled.12", "xls" },
    { "application/vnd.ms-excel.sheet.binary.macroEnabled.12", "xls" },
    { "application/vnd.ms-excel.addin.macroEnabled.12", "xls" },
    { "application/vnd.ms-powerpoint", "ppt" },
    { "application/vnd.openxmlformats-officedocument.presentationml.presentation", "ppt" },
    { "application/vnd.openxmlformats-officedocument.presentationml.template", "ppt" },
    { "application/vnd.openxmlformats-officedocument.presentationml.slideshow", "ppt" },
    { "application/vnd.ms-powerpoint.presentation.macroEnabled.12", "ppt" },
    { "application/vnd.ms-powerpoint.template.macroEnabled.12", "ppt" },
    { "application/vnd.ms-powerpoint.addin.macroEnabled.12", "ppt" },
    { "application/vnd.ms-powerpoint.slideshow.macroEnabled.12", "ppt" },
    { "application/pdf", "pdf" },
    { "text/html", "html" },
    { "text/htm", "html" },
    { "text/plain", "txt" },
    { "text/xml", "xml" },
    { "application/x-javascript", "js" },
    { "application/zip", "zip" },
    { "application/x-compress", "zip" },
    { "application/x-compressed", "zip" },
};

constexpr KindOfType kImageKinds[] = {
    { "jpeg", "jpeg" },
    { "jpg", "jpg" },
    { "gif", "gif" },
    { "png", "png" },
    { "x-ms-bmp", "bmp" },
    { "bmp", "bmp" },
};

struct IconOfKind {
    const char* kind;
    const char* icon;
};

// "jpg" shares the JPEG icon: both kinds name the same format.
constexpr IconOfKind kIcons[] = {
    { "doc", "icon_doc.png" },
    { "pdf", "icon_pdf.png" },
    { "xls", "icon_xls.png" },
    { "ppt", "icon_ppt.png" },
    { "txt", "icon_txt.png" },
    { "xml", "icon_txt.png" },
    { "html", "icon_htm.png" },
    { "png", "icon_png.png" },
    { "bmp", "icon_png.png" },
    { "jpeg", "icon_jpg.png" },
    { "jpg", "icon_jpg.png" },
    { "gif", "icon_gif.png" },
    { "video", "icon_mov.png" },
    { "audio", "icon_audio.png" },
    { "zip", "icon_zip.png" },
    { "js", "icon_js.png" },
};

constexpr const char kDefaultIcon[] = "icon-senddocument.png";

// Endings that a desktop runs, or hands to an interpreter, when the file is opened.
constexpr const char* kExecutableEndings[] = { ".exe", ".bat", ".dll", ".com", ".cmd", ".scr", ".pif", ".msi",
    ".cpl", ".hta", ".lnk", ".reg", ".js", ".jse", ".vbs", ".vbe", ".wsf", ".wsh", ".ps1", ".jar", ".sh",
    ".bash", ".csh", ".ksh", ".zsh", ".run", ".appimage", ".desktop", ".py", ".pl", ".rb" };

bool hasRunnableEnding(const QString& name)
{
    for (const char* ending : kExecutableEndings) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString getFileKind(const QString& mimeType)
{
    static const QLatin1String imagePrefix("image/");
    if (mimeType.startsWith(imagePrefix)) {
        const QStringRef subtype = mimeType.midRef(imagePrefix.size());
        for (const KindOfType& row : kImageKinds) {
            if (subtype == QLatin1String(row.mimeType))
                return QLatin1String(row.kind);
        }
        return QString();
    }
    for (const KindOfType& row : kExactKinds) {
        if (mimeType == QLatin1String(row.mimeType))
            return QLatin1String(row.kind);
    }
    if (mimeType.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio");
    if (mimeType.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    return QString();
}

QString getFileIconPath(const QString& mimeType)
{
    const QString kind = getFileKind(mimeType);
    const char* icon = kDefaultIcon;
    for (const IconOfKind& row : kIcons) {
        if (kind == QLatin1String(row.kind)) {
            icon = row.icon;
            break;
        }
    }
    return QLatin1String(":/images/") + QLatin1String(icon);
}

QString getFileIconUrl(const QString& mimeType)
{
    return QLatin1String("qrc://") + getFileIconPath(mimeType).mid(1);
}

bool isImageMime(const QString& type)
{
    return type.startsWith(QLatin1String("image"));
}

QString displayFileName(const QString& fileName)
{
    QString plain = CWQGlobal::withoutInvisibles(fileName).trimmed();
    // The ending is judged by the real dot alone: a lookalike shows as what it counts for, no
    // dot, so "report\u2024pdf" cannot read as a PDF while it is judged a file without a kind.
    plain = CWQGlobal::withoutLookalikeDots(plain);
    int end = plain.size();
    while (end > 0 && (plain.at(end - 1) == QLatin1Char('.') || plain.at(end - 1) == QLatin1Char(' ')))
        --end;
    // A name of dots alone keeps them: the save form mends them.
    return CWQGlobal::elideName(end == 0 ? plain : plain.left(end));
}

QString fileIconPathOfName(const QString& fileName)
{
    return getFileIconPath(CWQUtil::getMimeType(displayFileName(fileName)));
}

QString fileIconUrlOfName(const QString& fileName)
{
    return getFileIconUrl(CWQUtil::getMimeType(displayFileName(fileName)));
}

int fileNameBytesAllowed(const QString& folder)
{
    const long allowed = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return int(allowed > 0 ? qMin(allowed, 4096L) : 255L);
}

QString fitFileNameBase(const QString& base, const QString& suffix, int maxBytes)
{
    QString cut = base;
    const int room = maxBytes - QFile::encodeName(suffix).size();
    while (!cut.isEmpty() && QFile::encodeName(cut).size() > room) {
        cut.chop(1);
        // Never half a surrogate pair.
        if (!cut.isEmpty() && cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1);
    }
    return cut + suffix;
}

QString fitFileName(const QString& name, int maxBytes)
{
    // An ending longer than this is part of the name, not a kind.
    constexpr int kMaxEndingLength = 16;
    if (QFile::encodeName(name).size() <= maxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ending = dot > 0 && name.size() - dot <= kMaxEndingLength ? name.mid(dot) : QString();
    return fitFileNameBase(name.left(name.size() - ending.size()), ending, maxBytes);
}

QString safeFileName(const QString& fileName)
{
    // The name as shown is the name saved: no invisible character or trailing dot hides
    // the ending the desktop reads.
    // A NUL ends the name where the file system reads it: it stands for something, not nothing.
    QString name = displayFileName(QString(fileName).replace(QChar(0), QLatin1Char('_')));
    // A name from a peer or the server must not climb out of, or reach past, its folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    // Nor hide in it as a dot-file the folder view does not show.
    for (int i = 0; i < name.size() && name.at(i) == QLatin1Char('.'); ++i)
        name[i] = QLatin1Char('_');
    // The suffix stays within the shown length, so saving the saved name changes nothing.
    return hasRunnableEnding(name) ? CWQGlobal::elideName(name + QLatin1String(".bak")) : name;
}

bool isProgramContent(const QByteArray& head)
{
    if (head.startsWith("MZ")
        || head.startsWith("\x7f"
                           "ELF")
        || head.startsWith("#!"))
        return true;
    // A desktop entry may open with a byte-order mark, blank lines and comments.
    QByteArray text = head.startsWith("\xef\xbb\xbf") ? head.mid(3) : head;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        return trimmed.startsWith("[Desktop Entry]");
    }
    return false;
}

bool runsWhenOpened(const QString& path)
{
    const QFileInfo info(path);
    if (hasRunnableEnding(displayFileName(info.fileName())))
        return true;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return isProgramContent(file.read(4096));
}

qint64 getFileSize(const QString& path, bool* exists, QString* fileName)
{
    const QFileInfo info(path);
    const bool found = info.exists();
    if (exists)
        *exists = found;
    if (fileName)
        *fileName = info.fileName();
    if (!found)
        return 0;
    if (info.isSymLink()) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.size() : 0;
    }
    return info.size();
}

QString formatFileSize(quint64 size)
{
    constexpr quint64 kb = 1024;
    constexpr quint64 mb = kb * 1024;
    constexpr quint64 gb = mb * 1024;
    if (size < kb)
        return QString::number(size) + QLatin1Char('B');
    if (size < mb)
        return QString::number(double(size) / kb, 'f', 2) + QLatin1String("KB");
    if (size < gb)
        return QString::number(double(size) / mb, 'f', 2) + QLatin1String("MB");
    return QString::number(double(size) / gb, 'f', 2) + QLatin1String("GB");
}

bool folderTakesNewFiles(const QString& folder)
{
    static std::atomic<int> counter { 0 };
    const QByteArray probe = QFile::encodeName(
        folder + QStringLiteral("/.vokara-write-probe-%1-%2").arg(::getpid()).arg(counter.fetch_add(1)));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }
    const int error = errno;
    if (error == EROFS || error == EACCES || error == EPERM)
        return false;
    return QFileInfo(folder).isWritable();
}

void grayPixmap(QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int gray = (5 * qBlue(pixel) + 16 * qGreen(pixel) + 11 * qRed(pixel)) / 32;
            line[x] = qRgba(gray, gray, gray, qAlpha(pixel));
        }
    }
    pixmap = QPixmap::fromImage(image);
}

void roundedPixmap(const QPixmap& source, QPainter& painter, const QRect& target, bool centred)
{
    const QPixmap scaled = source.scaled(target.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.setRenderHint(QPainter::Antialiasing, true);

    QRect area = target;
    if (centred) {
        const int w = scaled.width() / 2;
        const int h = scaled.height() / 2;
        const int left = target.width() > w ? target.left() + (target.width() - w) / 2 : target.left();
        const int top = target.height() > h ? target.top() + (target.height() - h) / 2 : target.top();
        area = QRect(left, top, w, h);
    }

    QPainterPath clip;
    clip.addRoundedRect(QRectF(area.adjusted(1, 1, -1, -1)), 1.0, 1.0, Qt::AbsoluteSize);
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.drawPixmap(area, scaled);
}

} // namespace CWQCommon
