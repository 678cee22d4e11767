// The main window with the conversation list and one open chat, drawn on an X server of the
// test's own: a child run of this program shows it there and writes the screenshot.
#include "ChatListTestSupport.h"

#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "tests/shell/XvfbServer.h"
#include "tests/support/VkTest.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QSaveFile>
#include <QtTest>

using namespace ChatListTest;

namespace {

const char kChildVariable[] = "VK_CHATLIST_SCREENSHOT";

// Written whole or not at all, so a reader never sees half a picture.
bool save(QWidget& window, const QString& path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && window.grab().save(&file, "PNG") && file.commit();
}

// Shows the window and writes its picture to the path; the exit code tells the parent.
int runChild(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    CWQSettingsGlobal::instance()->load();
    FakeServices services;
    const struct {
        const char* id;
        const char* name;
        quint64 time;
        int type;
        int unread;
        int flags; // 1 pinned, 2 muted, 4 draft
    } rows[] = {
        { "Qun-1", "Product team", 1700000500000, 0, 4, 1 },
        { "alice@a.vk", "Alice Wang", 1700000400000, 2, 0, 0 },
        { "bob@a.vk", "Bob Li", 1700000300000, 2, 2, 0 },
        { "Qun-2", "Lunch group", 1700000200000, 0, 12, 2 },
        { "carol@a.vk", "张三", 1700000100000, 2, 0, 4 },
        { "pa@a.vk", "Service desk", 1700000000000, 3, 0, 0 },
        { "dave@a.vk", "Dave with a rather long name that must be cut", 1690000000000, 2, 120, 0 },
    };
    for (const auto& entry : rows) {
        CWQModelChatItem item
            = row(QString::fromUtf8(entry.id), QString::fromUtf8(entry.name), entry.time, entry.type);
        item.unReadCount = quint32(entry.unread);
        item.topFlag = (entry.flags & 1) ? 1 : 0;
        item.forbidSmsDown = (entry.flags & 2) ? 1 : 0;
        item.shouldShowDraft = (entry.flags & 4) ? 1 : 0;
        services.rows.insert(item.dialogId, item);
    }
    services.rows[QStringLiteral("pa@a.vk")].menuJson = QStringLiteral(
        "{\"menu\":{\"button\":[{\"name\":\"Ask\",\"type\":\"click\",\"key\":\"K\"},"
        "{\"name\":\"More\",\"sub_button\":[{\"name\":\"Site\",\"type\":\"view\",\"url\":\"http://x\"}]},"
        "{\"name\":\"Feedback\",\"type\":\"input\"}]}}");
    // The program's hooks first: their installation brings the real services, which the fake replaces.
    CWQChatSubsystem::install();
    CWQChatListServices::install(&services);

    CWQMainTabWindow window;
    services.window = &window;
    // The main window makes its conversations tab through the hook, as its Chat page.
    auto* tab = static_cast<CWQChatlistTab*>(window.chatlistTab());
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    QTest::qWaitForWindowExposed(&window);
    tab->openChatRow(1, false);
    QTest::qWait(200);
    bool saved = save(window, path);
    // The public account's page with its menu bar.
    tab->openChatRow(5, false);
    QTest::qWait(100);
    saved = saved
        && save(window, QString(path).replace(QStringLiteral(".png"), QStringLiteral("_account.png")));
    CWQChatListServices::install(nullptr);
    return saved ? 0 : 2;
}

} // namespace

class TestChatListScreen : public QObject {
    Q_OBJECT
private slots:
    void mainWindowWithConversations()
    {
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP("Xvfb is not available");
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/chatlist_main.png");
        QFile::remove(path);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(kChildVariable), path);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QImage shot(path);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), QSize(900, 600));
        QVERIFY(
            !QImage(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_account.png"))).isNull());
    }
};

int main(int argc, char** argv)
{
    const QString childPath = qEnvironmentVariable(kChildVariable);
    if (!childPath.isEmpty())
        return runChild(argc, argv, childPath);
    VkTest::isolateHome();
    QCoreApplication app(argc, argv);
    TestChatListScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chatlistscreen.moc"
