#pragma once

#include "MessageTestRig.h"

#include "protocol/CWQPtclTimings.h"
#include "support/LocalServerFixture.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// The two demo users of the local server signed in side by side in this process: the server
// with the demo data and its state in a temporary folder, the service registry as the program
// starts it, the link that signs the users in and a log of the hub's reports. A test class
// derives from it and calls it from its own set-up and clean-up; what it installs beside the
// services, and what it waits for after a sign-in, stays in the test.
class TwoUserRig {
public:
    // Whether the main window counts as shown when the registry starts, or only once the test
    // says so (after its sign-ins, as the program shows it).
    enum class Window { Shown, Later };

    // The first demo user signs in on platA, the second on platB.
    TwoUserRig(quint64 platA, quint64 platB);

    // Timings that notice a lost connection and try again within a test's patience.
    static CWQPtclTimings fastTimings(int requestTimeoutMs);
    // Once a test case: the client's settings for the local server, the hub's value types and
    // the fast timings.
    static void prepareClients(int requestTimeoutMs);

protected:
    // A new state folder and server, configured and listening, the registry started over it
    // and a new log; false with the reason in m_server->error() when the server did not start.
    bool startRig(
        const std::function<void(CWQLocalServerData&)>& configure = {}, Window window = Window::Shown);
    // The clients end, then the log and the server.
    void stopRig();
    // The registry as the program starts it, with the link that signs the users in.
    void startClients(Window window = Window::Shown);
    // Every client platform ends, as when the program exits, and the work it queued with it.
    void stopClients();
    // Started (or started again), signed in and through its first message synchronisation.
    bool signIn(quint64 uPlatId);

    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<NotifyLog> m_log;
    MessageSignInLink m_link;
};
