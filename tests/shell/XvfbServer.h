#pragma once

#include "support/GuardedApplication.h"

#include <QProcess>
#include <QString>

// An X server of the test's own on a free display number, for as long as the object lives.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();

    // False (and the test should skip) when Xvfb is missing or does not come up. The screen is
    // given as Xvfb takes it, width x height x depth; `dpi` is the resolution it reports (0: its own).
    bool start(const QString& screen = QStringLiteral("640x480x24"), int dpi = 0);
    // Starts the server and has this process's Qt, not yet made, draw on it through xcb.
    bool startForThisProcess(const QString& screen);
    // Starts Xephyr instead, in a window on the X server `host`, with its own arguments: its
    // screens as the heads of one Xinerama desktop, or one that follows its window's size.
    bool startNested(const QString& host, const QStringList& arguments);
    QString display() const { return m_display; }

private:
    bool launch(const QString& name, const QStringList& arguments);

    QProcess m_process;
    QString m_display;
};

// The main of a widget test drawn on its own X server: `server` (an XvfbServer*) is set when
// the server came up, and stays null (the test should skip) when it did not.
#define VK_XVFB_TEST_MAIN(TestObject, screen, server)                                                        \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        VkTest::isolateHome();                                                                               \
        XvfbServer xvfb;                                                                                     \
        if (xvfb.startForThisProcess(QStringLiteral(screen)))                                                \
            server = &xvfb;                                                                                  \
        VkTest::GuardedApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
