#include "support/DismissingPrompter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>

namespace {
const QString kCallback = QStringLiteral("org.gnome.keyring.internal.Prompter.Callback");
}

bool DismissingPrompter::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(
               QStringLiteral("/org/gnome/keyring/Prompter"), this, QDBusConnection::ExportAllSlots)
        && bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
}

void DismissingPrompter::callBack(const QDBusMessage& message, const QDBusObjectPath& callback,
    const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(message.service(), callback.path(), kCallback, method);
    call.setArguments(arguments);
    // Sent after the method's own reply, which goes when the slot returns: the keyring takes
    // no callback before it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [call] { QDBusConnection::sessionBus().asyncCall(call); },
        Qt::QueuedConnection);
}

void DismissingPrompter::BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& message)
{
    // Ready for the first prompt: no reply yet, no secret exchanged.
    callBack(message, callback, QStringLiteral("PromptReady"),
        { QString(), QVariant::fromValue(QVariantMap()), QString() });
}

void DismissingPrompter::PerformPrompt(const QDBusObjectPath& callback, const QString&, const QVariantMap&,
    const QString& exchange, const QDBusMessage& message)
{
    ++m_shown;
    callBack(message, callback, QStringLiteral("PromptReady"),
        { QStringLiteral("no"), QVariant::fromValue(QVariantMap()), exchange });
}

void DismissingPrompter::StopPrompting(const QDBusObjectPath& callback, const QDBusMessage& message)
{
    callBack(message, callback, QStringLiteral("PromptDone"), {});
}
