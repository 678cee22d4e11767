/*
 * Plays notification sounds through one shared player, but only once a worker thread has found a
 * sound server that accepts a connection. A request made before that is parked in m_waiting and
 * starts the check; the worker posts its result to the application's thread, where checked()
 * records it, tells the waiting callers and plays the parked file. A missing server is remembered
 * for m_retryMs, after which the next request checks again. The members have no lock, so calls
 * belong on the application's thread.
 */
#include "platform/NotificationSound.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QRunnable>
#include <QSoundEffect>
#include <QThreadPool>
#include <QUrl>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcSound, "vokara.platform.sound")

// The few calls of the sound server's client library that a connection check needs, loaded
// at run time like the toolkit's own sound support loads it: no library, no sound.
struct PulseProbe {
    using NewLoop = void* (*)();
    using LoopApi = void* (*)(void*);
    using FreeLoop = void (*)(void*);
    using Iterate = int (*)(void*, int, int*);
    using NewContext = void* (*)(void*, const char*);
    using Connect = int (*)(void*, const char*, int, const void*);
    using State = int (*)(void*);
    using Release = void (*)(void*);

    // These repeat the client library's own flag and state values, as its header is not included,
    // and must stay equal to them. NoAutospawn keeps the check from starting a server itself.
    enum { NoAutospawn = 1, Ready = 4, Failed = 5, Terminated = 6 };

    // Whether a sound server accepts a client now. Blocks up to the library's own connect
    // time-out, so it runs on a worker.
    static bool answers()
    {
        // Version 0 asks for libpulse.so.0, the run-time name. If it cannot be loaded, each
        // resolve() below gives null and the check answers false.
        QLibrary lib(QStringLiteral("pulse"), 0);
        auto newLoop = reinterpret_cast<NewLoop>(lib.resolve("pa_mainloop_new"));
        auto loopApi = reinterpret_cast<LoopApi>(lib.resolve("pa_mainloop_get_api"));
        auto freeLoop = reinterpret_cast<FreeLoop>(lib.resolve("pa_mainloop_free"));
        auto iterate = reinterpret_cast<Iterate>(lib.resolve("pa_mainloop_iterate"));
        auto newContext = reinterpret_cast<NewContext>(lib.resolve("pa_context_new"));
        auto connect = reinterpret_cast<Connect>(lib.resolve("pa_context_connect"));
        auto state = reinterpret_cast<State>(lib.resolve("pa_context_get_state"));
        auto disconnect = reinterpret_cast<Release>(lib.resolve("pa_context_disconnect"));
        auto unref = reinterpret_cast<Release>(lib.resolve("pa_context_unref"));
        if (!newLoop || !loopApi || !freeLoop || !iterate || !newContext || !connect || !state || !disconnect
            || !unref)
            return false;
        void* loop = newLoop();
        if (!loop)
            return false;
        bool ready = false;
        if (void* context = newContext(loopApi(loop), "vokara sound check")) {
            if (connect(context, nullptr, NoAutospawn, nullptr) >= 0) {
                // Connecting only begins the handshake; the state advances as the loop is
                // iterated. The argument 1 makes each round wait for an event instead of spinning.
                for (int s = state(context); s != Ready && s != Failed && s != Terminated; s = state(context))
                    if (iterate(loop, 1, nullptr) < 0)
                        break;
                // Read again, because the loop may also have ended on an iteration error. The
                // context is then released before the main loop it runs on.
                ready = state(context) == Ready;
                disconnect(context);
            }
            unref(context);
        }
        freeLoop(loop);
        return ready;
    }
};

QUrl soundUrl(const QString& file)
{
    // A resource path such as ":/a.wav" becomes "qrc:/a.wav"; other paths are taken as local
    // files.
    return file.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + file) : QUrl::fromLocalFile(file);
}

} // namespace

NotificationSound* NotificationSound::instance()
{
    // Lives with the application; a worker's answer goes to the application's context.
    static NotificationSound* sound = [] {
        auto* created = new NotificationSound;
        created->setParent(QCoreApplication::instance());
        return created;
    }();
    return sound;
}

void NotificationSound::play(const QString& file)
{
    instance()->start(file);
}

void NotificationSound::start(const QString& file)
{
    // The player exists in this state: checked() creates it before it returns to the event loop or
    // emits anything.
    if (m_output == Output::Available) {
        if (m_player->source() != soundUrl(file))
            m_player->setSource(soundUrl(file));
        m_player->play();
        return;
    }
    // Here this means that a server was found missing a short while ago, so the sound is dropped.
    if (known())
        return;
    // A later request replaces an earlier one, so one sound at most follows the check.
    m_waiting = file;
    probe();
}

bool NotificationSound::known() const
{
    return m_output == Output::Available
        || (m_output == Output::Missing && m_sinceCheck.elapsed() < m_retryMs);
}

void NotificationSound::whenChecked(QObject* context, std::function<void(bool available)> answer)
{
    // The answer may thus run before this method returns.
    if (known()) {
        answer(m_output == Output::Available);
        return;
    }
    // Lives with the context, so an answer for a context that is gone runs nothing.
    auto* waiter = new QObject(context);
    connect(this, &NotificationSound::outputChecked, waiter, [this, waiter, answer](bool available) {
        // Disconnected at once, since deleteLater() waits for the event loop and another check's
        // signal must not answer twice.
        disconnect(this, nullptr, waiter, nullptr);
        waiter->deleteLater();
        answer(available);
    });
    probe();
}

void NotificationSound::probe()
{
    // Requests made during a running check share its result.
    if (m_output == Output::Checking)
        return;
    m_output = Output::Checking;
    QThreadPool::globalInstance()->start(QRunnable::create([] {
        const bool available = PulseProbe::answers();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [available] { instance()->checked(available); },
            Qt::QueuedConnection);
    }));
}

void NotificationSound::checked(bool available)
{
    m_sinceCheck.start();
    m_output = available ? Output::Available : Output::Missing;
    if (!available && !m_missingLogged) {
        m_missingLogged = true;
        qCWarning(lcSound) << "No sound server answers: notification sounds are silent; asked again later";
    } else if (available && m_missingLogged) {
        m_missingLogged = false;
        qCInfo(lcSound) << "A sound server answers: notification sounds play again";
    }
    if (available && !m_player)
        m_player = new QSoundEffect(this);
    // Emptied whatever the result, so a sound that met no server is not played by a later check.
    const QString waiting = std::exchange(m_waiting, QString());
    emit outputChecked(available);
    if (available && !waiting.isEmpty())
        start(waiting);
}
