#pragma once

// A D-Bus session bus of the test's own with GNOME Keyring's Secret Service on it, its login
// collection unlocked; DBUS_SESSION_BUS_ADDRESS names it. Start it before anything in the
// process talks to the session bus. Both daemons end with the test process, not before: the
// process's D-Bus connection ends the process when its bus goes away.
namespace SecretServiceSession {

// False when dbus-daemon or gnome-keyring-daemon is missing or does not come up.
bool start();
// A bus of the test's own on which the keyring is started by activation with no login
// collection, as on a desktop whose session bus was launched for the program.
bool startWithoutLogin();

// Locks the login collection, as a desktop does when the user locks the keyring.
bool lock();
// Unlocks it with its password, as the user does at the desktop's prompt.
bool unlock();
// Deletes the login collection, as the user does in the keyring's manager; restart() makes it
// anew.
bool deleteLogin();
// Ends the keyring daemon and starts it again on the same bus and keyring files, its login
// collection unlocked, as a desktop does after the daemon crashed. Nothing in the process
// may ask the store meanwhile. Only after start().
bool restart();

} // namespace SecretServiceSession
