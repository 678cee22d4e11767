/*
 * Checks the hand-over socket through which a second start passes its argument to the running
 * client. One listening server is shared by the whole run, and the cases reach it as real
 * local-socket clients, then read what arrived from a signal spy. Each spy is attached before
 * anything is sent, so it counts only its own case's messages.
 */
#include "support/VkTest.h"

#include "shell/CMyServer.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// Differs from "localserver-vk", the socket the program itself serves.
const QString kName = QStringLiteral("localserver-vk-test");

// Connects, writes the bytes in one piece (none for a probe) and hangs up, like a second start.
bool send(const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(CMyServer::socketPath(kName));
    // False means only that no connection was made; a message the server rejects still gives true.
    if (!socket.waitForConnected(5000))
        return false;
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        socket.flush();
        socket.waitForBytesWritten(5000);
    }
    socket.disconnectFromServer();
    return true;
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // When listening fails here, Qt Test skips the cases that depend on it.
    void initTestCase() { QVERIFY(m_server.listen(kName)); }

    void socketIsPrivateToTheUser()
    {
        const QFileInfo socket(CMyServer::socketPath(kName));
        QVERIFY(socket.exists());
        QCOMPARE(socket.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        const QFileInfo folder(socket.absolutePath());
        // No group or other bit may be set: a folder of mode 0700 passes, 0750 fails.
        QCOMPARE(folder.permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                    | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
        QCOMPARE(folder.ownerId(), uint(::getuid()));
        // On Linux, connecting to a local socket needs write permission on it, so the write bits
        // are what count.
        QVERIFY(!(socket.permissions() & (QFile::WriteOther | QFile::WriteGroup)));
    }

    void secondListenerSeesTheFirst()
    {
        QVERIFY(CMyServer::isRunning(kName));
        CMyServer second;
        QVERIFY(!second.listen(kName));
        QVERIFY(!CMyServer::isRunning(QStringLiteral("nobody-serves-this")));
    }

    void handOverMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("with an id") << QByteArray("dialogId=42") << true;
        QTest::newRow("prefix alone") << QByteArray("dialogId=") << true;
        QTest::newRow("Chinese id") << QString::fromUtf8("dialogId=群聊_7").toUtf8() << true;
        // The prefix is 9 bytes, so this message is exactly kMaxMessageBytes long; the next row's
        // is one more.
        QTest::newRow("longest allowed")
            << QByteArray("dialogId=") + QByteArray(CMyServer::kMaxMessageBytes - 9, 'x') << true;
        QTest::newRow("one byte too long")
            << QByteArray("dialogId=") + QByteArray(CMyServer::kMaxMessageBytes - 8, 'x') << false;
        QTest::newRow("huge") << QByteArray(64 * 1024, 'd') << false;
        QTest::newRow("prefix in capitals") << QByteArray("DIALOGID=42") << false;
        QTest::newRow("no prefix") << QByteArray("42") << false;
        QTest::newRow("control character") << QByteArray("dialogId=4\n2") << false;
        QTest::newRow("not UTF-8") << QByteArray("dialogId=\xff\xfe") << false;
    }

    void handOverMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QSignalSpy messages(&m_server, &CMyServer::newMessage);
        QVERIFY(send(bytes));
        // A probe after it proves the server has handled the first connection.
        QVERIFY(send("dialogId=end"));
        QVERIFY(VkTest::waitUntil(
            [&] { return !messages.isEmpty() && messages.last().at(0) == "dialogId=end"; }));
        // An accepted message comes before the end marker, making two; a rejected one leaves the
        // marker alone.
        QCOMPARE(messages.count(), accepted ? 2 : 1);
        if (accepted)
            QCOMPARE(messages.first().at(0).toString(), QString::fromUtf8(bytes));
    }

    void probeSaysNothing()
    {
        QSignalSpy messages(&m_server, &CMyServer::newMessage);
        QVERIFY(send(QByteArray()));
        QVERIFY(send("dialogId=after-probe"));
        QVERIFY(messages.wait(5000));
        QCOMPARE(messages.count(), 1);
        // The wait ends at the first signal, so a message emitted for the probe would stand first
        // and fail here.
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("dialogId=after-probe"));
    }

    void messageInPieces()
    {
        QSignalSpy messages(&m_server, &CMyServer::newMessage);
        QLocalSocket socket;
        socket.connectToServer(CMyServer::socketPath(kName));
        QVERIFY(socket.waitForConnected(5000));
        // "dialog" lacks the full prefix, so the expected text can only come from joining both
        // writes.
        socket.write("dialog");
        socket.flush();
        socket.waitForBytesWritten(5000);
        socket.write("Id=99");
        socket.flush();
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
        QVERIFY(messages.wait(5000));
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("dialogId=99"));
    }

private:
    CMyServer m_server;
};

VK_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
