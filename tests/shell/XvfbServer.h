#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own on a free display number, for as long as the object lives.
class XvfbServer {
public:
    // screen is Xvfb's "-screen 0" geometry and depth.
    explicit XvfbServer(const QString& screen = QStringLiteral("640x480x24"))
        : m_screen(screen)
    {
    }
    ~XvfbServer();

    // False (and the test should skip) when Xvfb is missing or does not come up.
    bool start();
    QString display() const { return m_display; }

private:
    QString m_screen;
    QProcess m_process;
    QString m_display;
};
