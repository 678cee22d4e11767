#pragma once

class QProcess;

// A D-Bus session bus of the test's own with GNOME Keyring's Secret Service on it, its login
// collection unlocked; DBUS_SESSION_BUS_ADDRESS names it. Start it before anything in the
// process talks to the session bus. Both daemons end with the test process, not before: the
// process's D-Bus connection ends it when its bus goes away.
class SecretServiceSession {
public:
    // False when dbus-daemon or gnome-keyring-daemon is missing or does not come up.
    bool start();

private:
    QProcess* m_bus = nullptr;
    QProcess* m_keyring = nullptr;
};
