// A voice clip on a desktop where it cannot play: the media framework has no decoder for it, or
// no plugins at all, or no sound server answers. At every click the bubble says why in one
// sentence, and nothing else is asked of the user. The desktop is the process's own (the media
// framework reads its plugins once), chosen by VK_VOICE_DESKTOP: "no decoder" by default,
// "no plugins", "no sound server". The test starts a sound server of its own and gives the media
// framework a plugin folder of its own (a copy of the system's without the WAV reader, or empty)
// with a registry of its own.
#include "ChatTestSupport.h"

#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "platform/NotificationSound.h"

#include "support/GuardedApplication.h"
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMediaPlayer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

using namespace ChatTest;

namespace {

const char* const kHiddenDecoder = "libgstwavparse.so";

class OwnServer : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return 7; }
    QString getWebBaseUrl(quint64) const override { return QString(); }
};

// A sound server of the test's own, on a socket in a folder of its own.
class SoundServer {
public:
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty() || !m_dir.isValid())
            return false;
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(
            m_dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(program,
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket()),
                QStringLiteral("-L"), QStringLiteral("module-null-sink") });
        return m_server.waitForStarted()
            && VkTest::waitUntil([this] { return QFile::exists(socket()); }, 20000);
    }
    ~SoundServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString socket() const { return m_dir.filePath(QStringLiteral("native")); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// The system's media framework plugins for this process, without the one that reads WAV files
// or without any.
bool hideDecoders(const QString& folder, bool all)
{
    QString system;
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(
                QStringLiteral("/usr/lib/%1/gstreamer-1.0/%2").arg(arch, QLatin1String(kHiddenDecoder))))
            system = QStringLiteral("/usr/lib/%1/gstreamer-1.0").arg(arch);
    if (system.isEmpty())
        return false;
    const QString plugins = folder + QStringLiteral("/plugins");
    QDir().mkpath(plugins);
    for (const QString& plugin : QDir(system).entryList({ QStringLiteral("*.so") }, QDir::Files))
        if (!all && plugin != QLatin1String(kHiddenDecoder))
            QFile::link(system + QLatin1Char('/') + plugin, plugins + QLatin1Char('/') + plugin);
    qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", QFile::encodeName(plugins));
    qunsetenv("GST_PLUGIN_PATH_1_0");
    qputenv("GST_REGISTRY_1_0", QFile::encodeName(folder + QStringLiteral("/registry.bin")));
    return true;
}

QString desktop()
{
    const QString kind = qEnvironmentVariable("VK_VOICE_DESKTOP");
    return kind.isEmpty() ? QStringLiteral("no decoder") : kind;
}

// A second of silence as a WAV file: 8 kHz, 16 bits, one channel.
bool writeClip(const QString& path)
{
    const quint32 samples = 8000;
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    put32(qToLittleEndian<quint32>(36 + samples * 2));
    wav.append("WAVEfmt ");
    put32(qToLittleEndian<quint32>(16));
    put16(qToLittleEndian<quint16>(1));
    put16(qToLittleEndian<quint16>(1));
    put32(qToLittleEndian<quint32>(8000));
    put32(qToLittleEndian<quint32>(16000));
    put16(qToLittleEndian<quint16>(2));
    put16(qToLittleEndian<quint16>(16));
    wav.append("data");
    put32(qToLittleEndian<quint32>(samples * 2));
    wav.append(QByteArray(int(samples * 2), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

bool g_ready = false;

} // namespace

class TestVoicePlay : public QObject {
    Q_OBJECT

    InstalledServices services;
    OwnServer directory;

private slots:
    void initTestCase()
    {
        if (!g_ready)
            QSKIP("No sound server or media framework to start here");
        CWQPlatformDirectory::install(&directory);
    }
    void cleanupTestCase() { CWQPlatformDirectory::install(nullptr); }

    void aClipThatCannotPlayIsToldInItsBubbleAtEveryClick()
    {
        const QHash<QString, QString> sentences {
            { QStringLiteral("no decoder"),
                QStringLiteral("This clip cannot be played here: a decoder for it is missing.") },
            { QStringLiteral("no plugins"),
                QStringLiteral("This clip cannot be played here: a decoder for it is missing.") },
            { QStringLiteral("no sound server"),
                QStringLiteral("No sound can be played: no sound server answers on this computer.") },
        };
        const QString told = sentences.value(desktop());
        QVERIFY2(!told.isEmpty(), qPrintable(desktop()));
        QTemporaryDir dir;
        const QString clip = dir.filePath(QStringLiteral("clip.wav"));
        QVERIFY(writeClip(clip));
        auto view = loadedView();
        auto msg = message(1, 2, 0, QStringLiteral("t"));
        msg->mimeType = QStringLiteral("voice");
        msg->attachmentResId = QStringLiteral("clip");
        const CWQModelChatItem group = chat(0);
        MsgShowItem it;
        it.message = msg.get();
        it.headIconResId = QStringLiteral("head_96");
        it.headIconPath = QStringLiteral("qrc:/images/chat_persional.png");
        view->parseMsgResource(0, it, msg.get());
        view->insertMsgBefore(0, it, &group, false);
        const QString link = QStringLiteral("custom://?id=voice_clip_2&path=%1")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(clip)));
        const QString span = QStringLiteral("#res_clip span");
        // Each click tells it again: the bubble's words are put back to something else between.
        for (int i = 0; i < 3; ++i) {
            js(*view,
                QStringLiteral("document.querySelector('%1').textContent = 'clicked %2'").arg(span).arg(i));
            QCOMPARE(text(*view, span), QStringLiteral("clicked %1").arg(i));
            view->slotClickedLink(QUrl(link, QUrl::TolerantMode));
            QTRY_COMPARE_WITH_TIMEOUT(text(*view, span), told, 20000);
            if (QMediaPlayer* player = MsgShowWidgetBase::sharedPlayer())
                QTRY_COMPARE(player->state(), QMediaPlayer::StoppedState);
        }
        QCOMPARE(NotificationSound::instance()->output() == NotificationSound::Output::Available,
            desktop() != QLatin1String("no sound server"));
        QVERIFY2(services.messageBoxes.isEmpty(), qPrintable(services.messageBoxes.join(QLatin1Char('|'))));
        // The link still names the clip, so a click once it can play plays it.
        QVERIFY(
            js(*view, QStringLiteral("document.getElementById('res_clip').parentNode.getAttribute('href')"))
                .toString()
                .contains(QStringLiteral("clip.wav")));
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    QTemporaryDir media;
    SoundServer sound;
    const QString kind = desktop();
    g_ready = media.isValid() && hideDecoders(media.path(), kind == QLatin1String("no plugins"));
    if (kind == QLatin1String("no sound server")) {
        // A server that is named but does not answer, and none started in its place.
        qputenv(
            "PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(media.filePath(QStringLiteral("none"))));
        qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(media.filePath(QStringLiteral("client.conf"))));
        QFile conf(media.filePath(QStringLiteral("client.conf")));
        g_ready = g_ready && conf.open(QIODevice::WriteOnly) && conf.write("autospawn = no\n") > 0;
    } else {
        g_ready = g_ready && sound.start();
        if (g_ready)
            qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(sound.socket()));
    }
    VkTest::GuardedApplication app(argc, argv);
    TestVoicePlay test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voiceplay.moc"
