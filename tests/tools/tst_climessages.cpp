// Messages end to end: the local server and two vokara-cli processes. A sends B a text and a
// file; B receives them as pushes, downloads the file and lists the conversation with its
// unread count; B's process stops, A sends more, B starts again and synchronises what it
// missed; the server is killed and started again mid-conversation without losing or doubling
// a message; history and revoke; the files a session leaves are the user's alone and hold no
// secret.
#include "core/CWQJsonReader.h"
#include "support/VkTest.h"
#include "tools/CliHarness.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

QStringList passwordArgs(const QString& mobile, const QString& password)
{
    return { QStringLiteral("--mobile"), mobile, QStringLiteral("--password"), password };
}

QVariantMap data(const QVariantMap& line)
{
    return line.value(QStringLiteral("data")).toMap();
}

// A refresh line of that type whose data passes the test.
CliProcess::Match refresh(int type, std::function<bool(const QVariantMap&)> test = nullptr)
{
    return [type, test](const QVariantMap& line) {
        return line.value(QStringLiteral("event")).toString() == QLatin1String("refresh")
            && line.value(QStringLiteral("type")).toInt() == type && (!test || test(data(line)));
    };
}

CliProcess::Match received(const QString& text)
{
    return refresh(4007, [text](const QVariantMap& d) {
        return d.value(QStringLiteral("msg")).toMap().value(QStringLiteral("message")).toString() == text;
    });
}

// B's conversation with A in B's sorted list.
QVariantMap conversation(CliProcess& cli, const QString& dialogId)
{
    cli.request({ { QStringLiteral("cmd"), QStringLiteral("chats") } });
    const QVariantMap list = cli.waitFor(refresh(4015));
    for (const QVariant& item : data(list).value(QStringLiteral("items")).toList()) {
        if (item.toMap().value(QStringLiteral("dialogId")).toString() == dialogId)
            return item.toMap();
    }
    return {};
}

QVariantMap send(CliProcess& cli, const QString& to, const QString& text)
{
    return cli.request({ { QStringLiteral("cmd"), QStringLiteral("send") }, { QStringLiteral("to"), to },
        { QStringLiteral("text"), text } });
}

} // namespace

class TestCliMessages : public QObject {
    Q_OBJECT
private slots:
    // Every file a signed-in session wrote: private to the user (0600 in 0700 folders, files
    // of an earlier version tightened at start) and without the password, session id or key;
    // the protocol trace holds its packets but not the text of a message, in clear or Base64.
    void sessionFilesArePrivateAndHoldNoSecret()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        const QString data = a.homePath() + QStringLiteral("/.local/share/vokara");
        QVERIFY(QDir().mkpath(data + QStringLiteral("/res")));
        const QString earlier = data + QStringLiteral("/res/earlier.txt");
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        }
        QVERIFY(QFile::setPermissions(
            earlier, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString password = QStringLiteral("demo1234");
        QVERIFY(a.start(server.port(),
            passwordArgs(QStringLiteral("13800138000"), password) << QStringLiteral("--remember")));
        QVERIFY2(!a.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(a.errorLog()));
        const QString words = QStringLiteral("private words of a message");
        const QVariantMap sent = send(a, kUserB, words);
        QVERIFY(sent.value(QStringLiteral("ok")).toBool());
        QVERIFY(!a.waitFor(refresh(4006)).isEmpty());
        // The session as the server keeps it, while it is signed in.
        QStringList secrets { password, words, QString::fromLatin1(words.toUtf8().toBase64()) };
        QFile sessionsFile(server.statePath() + QStringLiteral("/sessions.json"));
        QVERIFY(sessionsFile.open(QIODevice::ReadOnly));
        QVariantMap sessions;
        QVERIFY(CWQJsonReader::parseObject(sessionsFile.readAll(), &sessions));
        QVERIFY(!sessions.isEmpty());
        for (auto it = sessions.constBegin(); it != sessions.constEnd(); ++it)
            secrets << it.key() << it.value().toMap().value(QStringLiteral("key")).toString();

        QCOMPARE(a.stop(), 0);

        const QString dataRoot = a.homePath() + QStringLiteral("/.local/share/");
        int files = 0;
        QDirIterator it(a.homePath(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat entry { };
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &entry) == 0);
            // What lies in the data folders (below .local/share, which the harness made) is the
            // user's alone.
            if (path.startsWith(dataRoot) && !S_ISSOCK(entry.st_mode))
                QVERIFY2((entry.st_mode & 077) == 0,
                    qPrintable(QStringLiteral("%1 is %2").arg(path).arg(entry.st_mode & 0777, 0, 8)));
            if (!S_ISREG(entry.st_mode))
                continue;
            ++files;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QString& secret : secrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(path));
        }
        QVERIFY(files > 3);
        QFile trace(data + QStringLiteral("/ptcl.log"));
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QVERIFY(trace.readAll().contains("\npack type:5101 "));
    }

    // A message written while the server hangs, then a server that comes back without the
    // sessions: the resume is refused and the user signs in anew, which lets the old platform go
    // with the message it still held. The old platform writes nothing of the lost session; the
    // new sign-in sends the message again, sealed like everything the platform sends, and it
    // ends sent, once, with the server's answer: no manual resend, no double at the peer. Some
    // rounds, as the old platform's last flush raced its leaving.
    void messageHeldThroughARefusedResumeIsSentOnTheNewSignIn()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        QVERIFY(
            a.start(server.port(), passwordArgs(QStringLiteral("13800138000"), QStringLiteral("demo1234"))));
        const QString trace = a.homePath() + QStringLiteral("/.local/share/vokara/ptcl.log");
        auto packed = [&trace] {
            QFile file(trace);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("pack type:5101")) : 0;
        };
        const int rounds = 4;
        QStringList texts;
        QStringList msgIds;
        for (int round = 0; round < rounds; ++round) {
            QVERIFY2(!a.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(a.errorLog()));
            QVERIFY(!a.waitFor(refresh(4009), 20000).isEmpty());
            server.pause();
            const int before = packed();
            texts << QStringLiteral("held through a refusal %1").arg(round);
            const QVariantMap sent = send(a, kUserB, texts.last());
            QVERIFY(sent.value(QStringLiteral("ok")).toBool());
            msgIds << sent.value(QStringLiteral("msgId")).toString();
            QVERIFY(VkTest::waitUntil([&] { return packed() > before; }));
            server.kill();
            server.dropSessions();
            QVERIFY(server.restart());
            QVERIFY(!a.waitFor([](const QVariantMap& line) {
                          return line.value(QStringLiteral("event")).toString() == QLatin1String("user")
                              && line.value(QStringLiteral("statDesc")).toString()
                              == QLatin1String("The session has expired");
                      }).isEmpty());
            a.send({ { QStringLiteral("cmd"), QStringLiteral("login") },
                { QStringLiteral("mobile"), QStringLiteral("13800138000") },
                { QStringLiteral("password"), QStringLiteral("demo1234") } });
        }
        QVERIFY2(!a.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(a.errorLog()));
        for (const QString& msgId : msgIds) {
            const CliProcess::Match outcome = refresh(4006,
                [&](const QVariantMap& d) { return d.value(QStringLiteral("msgId")).toString() == msgId; });
            QVERIFY2(
                VkTest::waitUntil([&] { return !a.matching(outcome).isEmpty(); }, 30000), qPrintable(msgId));
            const QList<QVariantMap> outcomes = a.matching(outcome);
            QCOMPARE(outcomes.size(), 1);
            QCOMPARE(outcomes.first().value(QStringLiteral("statCode")).toInt(), 0);
            QCOMPARE(data(outcomes.first()).value(QStringLiteral("sendingState")).toInt(), 0);
            const QVariantMap row = a.request({ { QStringLiteral("cmd"), QStringLiteral("stored") },
                                                  { QStringLiteral("msgId"), msgId } })
                                        .value(QStringLiteral("msg"))
                                        .toMap();
            QCOMPARE(row.value(QStringLiteral("sendingState")).toInt(), 0);
            QVERIFY(row.value(QStringLiteral("id")).toULongLong() != 0); // the server's id
        }
        QCOMPARE(a.stop(), 0);
        QVERIFY(server.countLog(QStringLiteral("request 5101")) <= rounds);
        QCOMPARE(server.countLog(QStringLiteral("body unreadable")), 0);

        // The peer, signing in afterwards, finds each message once.
        CliProcess b(QStringLiteral("b"));
        QVERIFY(
            b.start(server.port(), passwordArgs(QStringLiteral("13900139000"), QStringLiteral("demo5678"))));
        QVERIFY2(!b.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(b.errorLog()));
        QStringList got;
        QVERIFY(VkTest::waitUntil(
            [&] {
                got.clear();
                for (const QVariantMap& page : b.matching(refresh(4008))) {
                    for (const QVariant& m : data(page).value(QStringLiteral("msgs")).toList())
                        got << m.toMap().value(QStringLiteral("message")).toString();
                }
                return std::all_of(
                    texts.cbegin(), texts.cend(), [&](const QString& t) { return got.contains(t); });
            },
            30000));
        for (const QString& text : texts)
            QVERIFY2(got.count(text) == 1, qPrintable(got.join(',')));
        QCOMPARE(b.stop(), 0);
    }

    void twoClientsExchangeMessagesAndFiles()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        CliProcess b(QStringLiteral("b"));
        QVERIFY(a.start(server.port(), passwordArgs(QStringLiteral("13800138000"), QStringLiteral("demo1234"))));
        QVERIFY(b.start(server.port(), passwordArgs(QStringLiteral("13900139000"), QStringLiteral("demo5678"))));
        QVERIFY2(!a.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(a.errorLog()));
        QVERIFY2(!b.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(b.errorLog()));
        // Both through their first synchronisation.
        QVERIFY(!a.waitFor(refresh(4009), 20000).isEmpty());
        QVERIFY(!b.waitFor(refresh(4009), 20000).isEmpty());

        // A text: pushed to B, and "sent" on A only with the server's reply.
        const QVariantMap sent = send(a, kUserB, QStringLiteral("hello from the cli"));
        QVERIFY(sent.value(QStringLiteral("ok")).toBool());
        const QString msgId = sent.value(QStringLiteral("msgId")).toString();
        QVERIFY(!b.waitFor(received(QStringLiteral("hello from the cli"))).isEmpty());
        const QVariantMap answer = a.waitFor(refresh(4006, [&](const QVariantMap& d) {
            return d.value(QStringLiteral("msgId")).toString() == msgId;
        }));
        QCOMPARE(answer.value(QStringLiteral("statCode")).toInt(), 0);
        QCOMPARE(data(answer).value(QStringLiteral("sendingState")).toInt(), 0);

        // A file: uploaded, then its message; B downloads the same bytes.
        const QString path = a.homePath() + QStringLiteral("/notes.txt");
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += "line " + QByteArray::number(i) + '\n';
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        const QVariantMap posted = a.request({ { QStringLiteral("cmd"), QStringLiteral("send-file") },
            { QStringLiteral("to"), kUserB }, { QStringLiteral("path"), path } });
        QVERIFY(posted.value(QStringLiteral("ok")).toBool());
        const QString resId = posted.value(QStringLiteral("resId")).toString();
        const QVariantMap fileMessage = b.waitFor(received(QStringLiteral("notes.txt")));
        QCOMPARE(data(fileMessage).value(QStringLiteral("msg")).toMap().value(QStringLiteral("attachmentResId")).toString(),
            resId);
        b.request({ { QStringLiteral("cmd"), QStringLiteral("download") }, { QStringLiteral("resId"), resId } });
        const QVariantMap fetched = b.waitFor([&](const QVariantMap& line) {
            return line.value(QStringLiteral("event")).toString() == QLatin1String("resource")
                && line.value(QStringLiteral("resId")).toString() == resId && data(line).contains(QStringLiteral("reqTask"))
                && !data(line).value(QStringLiteral("reqKeep")).toBool();
        });
        QCOMPARE(fetched.value(QStringLiteral("statCode")).toInt(), 0);
        QFile got(data(fetched).value(QStringLiteral("localPath")).toString());
        QVERIFY(got.fileName().startsWith(b.homePath()));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), bytes);

        // A voice clip, as a phone sends one: a voice message with no text, not a file.
        const QString clip = a.homePath() + QStringLiteral("/hello.amr");
        QVERIFY(QFile::copy(VkTest::sourcePath(QStringLiteral("tests/core/data/tone_nb.amr")), clip));
        const QVariantMap spoken = a.request({ { QStringLiteral("cmd"), QStringLiteral("send-voice") },
            { QStringLiteral("to"), kUserB }, { QStringLiteral("path"), clip } });
        QVERIFY(spoken.value(QStringLiteral("ok")).toBool());
        const QString clipId = spoken.value(QStringLiteral("resId")).toString();
        const QVariantMap voice = b.waitFor(refresh(4007, [&](const QVariantMap& d) {
            return d.value(QStringLiteral("msg")).toMap().value(QStringLiteral("attachmentResId")).toString()
                == clipId;
        }));
        const QVariantMap voiceMessage = data(voice).value(QStringLiteral("msg")).toMap();
        QCOMPARE(voiceMessage.value(QStringLiteral("mimeType")).toString(), QStringLiteral("voice"));
        QCOMPARE(voiceMessage.value(QStringLiteral("message")).toString(), QString());
        QCOMPARE(
            voiceMessage.value(QStringLiteral("attachmentName")).toString(), QStringLiteral("hello.amr"));
        QCOMPARE(conversation(b, kUserA).value(QStringLiteral("unReadCount")).toInt(), 3);

        // B's process stops; what A sends meanwhile reaches B when it starts again.
        QCOMPARE(b.stop(), 0);
        for (const QString& text : { QStringLiteral("while away 1"), QStringLiteral("while away 2") }) {
            const QString id = send(a, kUserB, text).value(QStringLiteral("msgId")).toString();
            QVERIFY(!a.waitFor(refresh(4006, [&](const QVariantMap& d) { return d.value(QStringLiteral("msgId")).toString() == id; }))
                    .isEmpty());
        }
        QVERIFY(b.start(server.port(), passwordArgs(QStringLiteral("13900139000"), QStringLiteral("demo5678"))));
        QVERIFY(!b.waitEvent(QStringLiteral("signedin")).isEmpty());
        const QVariantMap synced = b.waitFor(refresh(4008, [](const QVariantMap& d) {
            return d.value(QStringLiteral("dialogId")).toString() == kUserA;
        }));
        QStringList texts;
        for (const QVariant& m : data(synced).value(QStringLiteral("msgs")).toList())
            texts << m.toMap().value(QStringLiteral("message")).toString();
        QVERIFY2(texts.contains(QStringLiteral("while away 1")) && texts.contains(QStringLiteral("while away 2")),
            qPrintable(texts.join(',')));
        QCOMPARE(conversation(b, kUserA).value(QStringLiteral("unReadCount")).toInt(), 5);

        // The server is killed mid-conversation and comes back from its state folder.
        server.kill();
        const QString during = send(a, kUserB, QStringLiteral("during the outage")).value(QStringLiteral("msgId")).toString();
        QVERIFY(server.restart());
        const QVariantMap outcome = a.waitFor(refresh(4006, [&](const QVariantMap& d) {
            return d.value(QStringLiteral("msgId")).toString() == during;
        }), 30000);
        QVERIFY(!outcome.isEmpty());
        // Held until the session was resumed, then sent: no manual resend.
        QCOMPARE(outcome.value(QStringLiteral("statCode")).toInt(), 0);
        QCOMPARE(data(outcome).value(QStringLiteral("sendingState")).toInt(), 0);
        send(a, kUserB, QStringLiteral("after the outage"));
        QVERIFY(VkTest::waitUntil([&] {
            const QVariantMap row = conversation(b, kUserA);
            return row.value(QStringLiteral("lastChat")).toString() == QLatin1String("after the outage");
        }, 30000));
        // Each once: two more unread, no double.
        QCOMPARE(conversation(b, kUserA).value(QStringLiteral("unReadCount")).toInt(), 7);
        // The resumed session's connection sent it again itself, and it ended once.
        QCOMPARE(a.matching(refresh(4006,
                                [&](const QVariantMap& d) {
                                    return d.value(QStringLiteral("msgId")).toString() == during;
                                }))
                     .size(),
            1);

        // History from the server, and a revoke that B sees.
        a.request({ { QStringLiteral("cmd"), QStringLiteral("history") }, { QStringLiteral("dialogId"), kUserB },
            { QStringLiteral("count"), 50 } });
        const QVariantMap page = a.waitFor(refresh(4004));
        QVERIFY(data(page).value(QStringLiteral("count")).toInt() >= 6);
        a.request({ { QStringLiteral("cmd"), QStringLiteral("revoke") }, { QStringLiteral("msgId"), msgId } });
        const QVariantMap revoked = b.waitFor(refresh(4011));
        QCOMPARE(data(revoked).value(QStringLiteral("msg")).toMap().value(QStringLiteral("message")).toString(),
            QStringLiteral("hello from the cli"));
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }
};

VK_TEST_MAIN(TestCliMessages)
#include "tst_climessages.moc"
