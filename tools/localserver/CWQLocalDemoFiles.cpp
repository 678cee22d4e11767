/*
 * Lists the files of the demo library and makes their content in memory. libraryFiles() walks the
 * folders of the library map, draw() picks pdf() or picture() by file type, and mimeType() knows
 * the same types, so a new type has to be added to both. The content depends on type and title
 * alone, so drawing a file again gives the same picture or page.
 */
#include "tools/localserver/CWQLocalDemoFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

QList<CWQLocalDemoFiles::File> CWQLocalDemoFiles::libraryFiles(const QVariantMap& extras)
{
    QList<File> files;
    const QVariantMap library = extras.value(QStringLiteral("library")).toMap();
    for (const QVariant& folder : library.value(QStringLiteral("folders")).toList()) {
        for (const QVariant& item : folder.toMap().value(QStringLiteral("files")).toList()) {
            const QVariantMap file = item.toMap();
            // The type is lower-cased because draw() and mimeType() compare it with lower-case
            // names; "PDF" in the data works too.
            files.append({ file.value(QStringLiteral("resourceId")).toString(),
                file.value(QStringLiteral("title")).toString(),
                file.value(QStringLiteral("fileType")).toString().toLower(),
                file.value(QStringLiteral("cipherKey")).toString() });
        }
    }
    return files;
}

QString CWQLocalDemoFiles::mimeType(const QString& fileType)
{
    if (fileType == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (fileType == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (fileType == QLatin1String("jpg") || fileType == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    return QString();
}

QByteArray CWQLocalDemoFiles::draw(const QString& fileType, const QString& title)
{
    if (fileType == QLatin1String("pdf"))
        return pdf(title);
    if (fileType == QLatin1String("png"))
        return picture("PNG", title);
    if (fileType == QLatin1String("jpg") || fileType == QLatin1String("jpeg"))
        return picture("JPEG", title);
    return QByteArray();
}

QByteArray CWQLocalDemoFiles::pdf(const QString& title)
{
    // The standard Helvetica needs no embedded font; it writes the Latin part of the title.
    QByteArray latin;
    for (const QChar c : title) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            continue;
        // Parentheses delimit a PDF string and the backslash escapes, so each gets a backslash in
        // front. The title "图 A(1)" becomes " A\(1\)", and trimmed() below takes off the leading
        // space.
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
            latin.append('\\');
        latin.append(char(c.unicode()));
    }
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (" + latin.trimmed()
        + ") Tj ET\nBT /F1 12 Tf 72 690 Td (A demo document of the Vokara local server.) Tj ET\n"
          "0.2 0.4 0.8 rg 72 560 451 100 re f\n";
    // The place in this list gives the object number, counted from 1, and references such as "5 0
    // R" rely on it. The content ends in a newline, which /Length counts.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The table at the end needs the byte position of each object. The header is 9 bytes long,
        // so object 1 is listed as 0000000009.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = out.size();
    // Six entries for five objects, as entry 0 heads the list of free ones. An entry has to be
    // exactly 20 bytes: ten digits and the ten characters after them.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : qAsConst(offsets))
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray CWQLocalDemoFiles::picture(const char* format, const QString& title)
{
    // Colours from the title, so each demo picture looks its own; shapes only, as a server
    // without a display has no fonts.
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Md5);
    const QColor from { quint8(hash[0]), quint8(hash[1]), quint8(hash[2]) };
    const QColor to { quint8(hash[3]), quint8(hash[4]), quint8(hash[5]) };
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Bytes 6 to 9 of the hash set the bar heights, and the bars all end at y 340. A byte of 250
    // leaves 50, so that bar starts at 250 and is 90 high.
    for (int i = 0; i < 4; ++i)
        painter.drawRect(60 + i * 130, 300 - (quint8(hash[6 + i]) % 200), 90, quint8(hash[6 + i]) % 200 + 40);
    // Painting has to be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
