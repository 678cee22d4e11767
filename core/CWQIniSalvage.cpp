/*
 * Repairs a settings file in the INI form that QSettings reads by keeping the lines that can be
 * read. The content is split at line feeds and each line is judged alone, first its bytes, then
 * its shape as comment, section or key. If a line fails, the original is renamed aside and the
 * remaining lines are written under the old name; otherwise the file is left untouched.
 */
#include "core/CWQIniSalvage.h"

#include "core/CoreLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

namespace {
bool isValidText(const QByteArray& line)
{
    for (const char c : line) {
        const uchar u = static_cast<uchar>(c);
        if (u < 0x20 && u != '\t')
            return false;
        if (u == 0x7f)
            return false;
    }
    // MIB 106 is UTF-8. The state counts invalid bytes, and remainingChars shows a sequence cut
    // off by the end of the line.
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(line.constData(), line.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// A quote opens a string only outside another; a backslash escapes the next character.
bool valueEndsOnItsLine(const QByteArray& value)
{
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\') {
            if (i + 1 == value.size())
                return false; // QSettings would join the next line
            // Skips the escaped character, so in "a\"b" the inner quote does not close the string.
            ++i;
        } else if (value.at(i) == '"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

QString asideName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    // Several copies within one second get -1, -2 and so on.
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}
} // namespace

bool CWQIniSalvage::lineReads(const QByteArray& rawLine)
{
    QByteArray line = rawLine;
    // Only one CR belongs to the line ending; another fails as a control byte.
    if (line.endsWith('\r'))
        line.chop(1);
    // QSettings skips a byte order mark that an editor put in front of the file.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    if (!isValidText(line))
        return false;
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
        return true;
    // The first "]" must also be the last character: "[a]b]" and "[a] x" fail.
    if (line.startsWith('['))
        return line.endsWith(']') && line.indexOf(']') == line.size() - 1;
    // The first "=" ends the key, so "a=b=c" has the value "b=c"; an empty key fails.
    const int equals = line.indexOf('=');
    if (equals <= 0 || line.left(equals).trimmed().isEmpty())
        return false;
    return valueEndsOnItsLine(line.mid(equals + 1));
}

QByteArray CWQIniSalvage::readableLines(const QByteArray& content, int* dropped)
{
    QByteArray out;
    int bad = 0;
    const QList<QByteArray> lines = content.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (i + 1 == lines.size() && line.isEmpty())
            break; // the text after the last line break
        if (!lineReads(line)) {
            ++bad;
            continue;
        }
        out += line;
        // A last line that had no line break gains one.
        out += '\n';
    }
    if (dropped)
        *dropped = bad;
    return out;
}

QString CWQIniSalvage::salvage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray content = file.readAll();
    file.close();
    int dropped = 0;
    const QByteArray readable = readableLines(content, &dropped);
    if (dropped == 0)
        return QString();

    const QString aside = asideName(path);
    // Renaming comes before writing, so the original content is kept whatever fails later.
    // QFile::rename does not overwrite an existing file.
    if (!QFile::rename(path, aside)) {
        qCWarning(lcCore).noquote()
            << QStringLiteral("%1 does not parse and cannot be kept aside; read as it is").arg(path);
        return QString();
    }
    // QSaveFile puts the file in place only on commit, so a failed write leaves no partial file at
    // path.
    QSaveFile repaired(path);
    if (!repaired.open(QIODevice::WriteOnly) || repaired.write(readable) != readable.size()
        || !repaired.commit()) {
        // Without a readable copy the settings start from their defaults; the original stays aside.
        qCWarning(lcCore).noquote()
            << QStringLiteral("%1 does not parse; kept as %2, no readable copy written").arg(path, aside);
        return aside;
    }
    qCWarning(lcCore).noquote() << QStringLiteral(
        "%1 does not parse; kept as %2, %3 unreadable lines left out")
                                       .arg(path, aside)
                                       .arg(dropped);
    return aside;
}
