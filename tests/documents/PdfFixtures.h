/*
 * Generates PDF fixtures at a path the caller chooses and hands that path back, so a call can
 * stand where a file name is expected. One helper paints real pages through Qt, one assembles a
 * password-protected PDF byte by byte, and one stores raw bytes as given. They share no state.
 */
#pragma once

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

// PDF files made by the tests: pages of text (with Chinese) in portrait and landscape, and a
// file whose security handler wants a password.
namespace PdfFixtures {

// Pages alternate portrait A4 and, every third, landscape A4.
inline QString writeDocument(const QString& path, int pages, bool withLandscape = true)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(28);
    for (int i = 0; i < pages; ++i) {
        // Starting the painter already opens page one. Orientation is set before newPage() because
        // it applies to the page about to begin: i = 2 turns landscape, i = 3 turns back.
        if (i > 0) {
            const bool landscape = withLandscape && i % 3 == 2;
            writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            writer.newPage();
        }
        painter.setFont(font);
        painter.drawText(QPointF(60, 100), QStringLiteral("第 %1 页 Page %1 文档预览").arg(i + 1));
        for (int line = 0; line < 20; ++line)
            painter.drawText(QPointF(60, 160 + line * 30),
                QStringLiteral("中文内容 line %1 of page %2").arg(line).arg(i + 1));
        // Sits below the last text line, whose baseline is 160 + 19 * 30 = 730.
        painter.fillRect(QRectF(60, 780, 200, 20), QColor(30, 60, 160));
    }
    painter.end();
    return path;
}

// A one-page file with a standard security handler whose user password is not empty.
inline QString writeEncrypted(const QString& path)
{
    QByteArray body = "%PDF-1.4\n";
    QList<int> offsets;
    auto object = [&](const QByteArray& text) {
        // Taken before the append, so it points at the object's first byte. Numbers follow call
        // order, and the literal references such as "4 0 R" depend on it.
        offsets << body.size();
        body += QByteArray::number(offsets.size()) + " 0 obj\n" + text + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    const QByteArray junk32 = QByteArray(32, '\x5a').toHex();
    object("<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + junk32 + "> /U <" + junk32 + "> >>");
    const int xref = body.size();
    body += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the zero padding and the space before the
    // newline.
    for (int offset : offsets)
        body += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    const QByteArray id = QByteArray(16, '\x11').toHex();
    body += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1)
        + " /Root 1 0 R /Encrypt 4 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body);
    return path;
}

inline QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace PdfFixtures
