/*
 * Carries a signal from its handler to the event loop: the handler writes the number as one byte
 * into a socket pair, and the notifier on the other end reads it and emits quitAsked.
 */
#include "core/CWQQuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = { -1, -1 };

void onSignal(int signalNumber)
{
    // Only what a signal handler may do: one byte through the pipe.
    const char byte = char(signalNumber);
    (void)!::write(g_pipe[1], &byte, 1);
}
} // namespace

CWQQuitSignals::CWQQuitSignals(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent)
{
    // A second object stops here without a notifier, so its destructor leaves the first one's
    // sockets and handlers alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_signals = signalNumbers;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1)
            emit quitAsked(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : m_signals)
        sigaction(signalNumber, &action, nullptr);
}

CWQQuitSignals::~CWQQuitSignals()
{
    if (!m_notifier)
        return;
    // Handlers go before the sockets close, or a late signal would write to a closed descriptor.
    for (int signalNumber : m_signals)
        std::signal(signalNumber, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
