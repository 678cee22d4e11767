#pragma once

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

// The desktop's prompter as GNOME Keyring reaches it on the session bus (the system prompter
// name), standing in for the user who dismisses every prompt it shows: the keyring's question
// to make a new collection among them. Counts the prompts shown. Register it on the test's
// own bus before anything asks the keyring, or the bus would start the desktop's prompter.
class DismissingPrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    // False when the name or the object cannot be had on the session bus.
    bool registerOnSessionBus();
    int promptsShown() const { return m_shown; }

public slots:
    void BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& message);
    void PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap& properties,
        const QString& exchange, const QDBusMessage& message);
    void StopPrompting(const QDBusObjectPath& callback, const QDBusMessage& message);

private:
    // The keyring's side of a prompt: the object it named, on its own connection.
    static void callBack(const QDBusMessage& message, const QDBusObjectPath& callback, const QString& method,
        const QList<QVariant>& arguments);

    int m_shown = 0;
};
