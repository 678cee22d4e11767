#include "platform/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

XdgAutostart::XdgAutostart(const QString& name)
    : m_name(name)
{
}

QString XdgAutostart::entryPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/") + m_name + QStringLiteral(".desktop");
}

QString XdgAutostart::execValue() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    QString exec;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A hidden entry counts as deleted for the session.
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return QString();
        if (key == QLatin1String("Exec"))
            exec = value;
    }
    return exec;
}

bool XdgAutostart::isEnabled() const
{
    return !execValue().isEmpty();
}

QString XdgAutostart::program() const
{
    return programOfExecLine(execValue());
}

bool XdgAutostart::enable(const QString& program) const
{
    // A line break would start a key of its own in the entry.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        return false;
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << m_name << '\n'
        << "Exec=" << execLine(program) << '\n'
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    return file.commit();
}

bool XdgAutostart::disable() const
{
    QFile file(entryPath());
    return !file.exists() || file.remove();
}

QString XdgAutostart::execLine(const QString& program)
{
    // Inside a quoted argument ", `, $ and \ take a backslash; the value
    // itself is a desktop-entry string, so every backslash is doubled again.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    // A literal percent sign is written twice so it is no field code.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString XdgAutostart::programOfExecLine(const QString& exec)
{
    // The desktop-entry string first (\\ and %% each stand for one character), then the
    // quoted argument inside it.
    QString value;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if ((c == QLatin1Char('\\') || c == QLatin1Char('%')) && i + 1 < exec.size() && exec.at(i + 1) == c)
            ++i;
        value += c;
    }
    if (!value.startsWith(QLatin1Char('"')))
        return value.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (int i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"'))
            return program;
        if (c == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        program += value.at(i);
    }
    return QString(); // no closing quote
}
