#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace VkTest {

// Points HOME and the XDG folders at a fresh temporary folder, so a test never
// touches the user's files; the folder and its contents are removed when the process ends.
void isolateHome();

// The temporary HOME made by isolateHome().
QString homePath();

// A failure limit, not a pace: a wait on a busy two-core machine ends on its state
// long before this.
constexpr int kWaitLimitMs = 60000;

// Processes events until the predicate holds or the time runs out.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = kWaitLimitMs);

// A loopback TCP port that nothing listens on right now, for a peer that must be absent.
// A server a test starts binds port 0 instead and reports the port it got.
quint16 freePort();

// The source tree, for fixtures.
QString sourcePath(const QString& relative);

} // namespace VkTest

// Like QTEST_MAIN, with an isolated home; widget tests (VK_TEST_WIDGETS) get a
// QApplication that fails a test freeing a window under a loop run from it (GuardedApplication),
// the others a QGuiApplication so pixmaps work offscreen.
#ifdef VK_TEST_WIDGETS
#include "support/GuardedApplication.h"
#define VK_TEST_APP VkTest::GuardedApplication
#else
#define VK_TEST_APP QGuiApplication
#endif

#define VK_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        VkTest::isolateHome();                                                                               \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        VK_TEST_APP app(argc, argv);                                                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
