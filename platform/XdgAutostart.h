#pragma once

#include <QString>

// Start with the desktop session through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop), in place of the Windows Run key.
class XdgAutostart {
public:
    explicit XdgAutostart(const QString& name);

    // The entry's path; its folder need not exist.
    QString entryPath() const;
    // True when the entry exists, is not hidden and names a program to run.
    bool isEnabled() const;
    // Writes the entry so the session starts the program; false when it cannot be written.
    bool enable(const QString& program) const;
    // Removes the entry; true when none is left.
    bool disable() const;
    // The program an enabled entry runs, unquoted; empty when none is enabled.
    QString program() const;

    // The Exec value that runs exactly this program, quoted as the desktop-entry rules ask.
    static QString execLine(const QString& program);
    // The program of an Exec value that execLine wrote (or a plain, unquoted path).
    static QString programOfExecLine(const QString& exec);

private:
    // The value of the entry's Exec key, empty when the entry is missing or hidden.
    QString execValue() const;

    QString m_name;
};
