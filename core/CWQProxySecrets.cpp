#include "core/CWQProxySecrets.h"

#include "core/CoreLog.h"
#include "platform/SecretStore.h"

#include <QSettings>
#include <QThread>

namespace {

const QString kProxy = QStringLiteral("Proxy");
const QString kOlderCopy = QStringLiteral("userPs");
const QString kInStore = QStringLiteral("keyring");
const QString kNotKept = QStringLiteral("notKept");
// An older version's password left the file and no store took it: the next start says so.
const QString kToRetype = QStringLiteral("retype");
// A password set in this run that the store has not taken yet.
const QString kUnsaved = QStringLiteral("unsaved");
// How long a connection waits for the store's first answer: an unlocked store answers in
// milliseconds, a locked one only after the user unlocks it.
const int kReadWaitMs = 5000;

SecretStore secrets()
{
    return SecretStore(QStringLiteral("vokara"));
}

QString entry(int type, const QString& name)
{
    return kProxy + QLatin1Char('/') + QString::number(type) + QLatin1Char('/') + name;
}

// The type's name in the secret store.
QString key(int type)
{
    return QStringLiteral("proxy/") + QString::number(type);
}

} // namespace

CWQProxySecrets::CWQProxySecrets(QObject* parent)
    : QObject(parent)
{
}

void CWQProxySecrets::load(
    const QString& settingsFile, const std::function<QString(const QString&)>& decipher)
{
    m_file = settingsFile;
    {
        QMutexLocker lock(&m_mutex);
        m_passwords.clear();
        m_forThisRunOnly.clear();
        m_moved.clear();
        m_toRetype.clear();
        m_notSaved.clear();
        m_reading.clear();
        m_readingDeadline = QDeadlineTimer(kReadWaitMs);
        m_settled.wakeAll();
    }
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(kProxy);
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    for (const QString& group : groups) {
        bool number = false;
        const int type = group.toInt(&number);
        if (!number)
            continue;
        const QString older = settings.value(entry(type, kOlderCopy)).toString();
        if (older.isEmpty()) {
            settings.remove(entry(type, kOlderCopy));
        } else {
            // An earlier version's copy: deciphered, or its clear text as it stands.
            const QString plain = decipher ? decipher(older) : QString();
            setPassword(type, plain.isEmpty() ? older : plain);
            QMutexLocker lock(&m_mutex);
            m_moved.insert(type);
            continue;
        }
        if (settings.value(entry(type, kToRetype)).toBool()) {
            QMutexLocker lock(&m_mutex);
            m_toRetype.insert(type);
        }
        if (settings.value(entry(type, kUnsaved)).toBool()) {
            QMutexLocker lock(&m_mutex);
            m_notSaved.insert(type);
        }
        if (settings.value(entry(type, kNotKept)).toBool()) {
            QMutexLocker lock(&m_mutex);
            m_forThisRunOnly.insert(type);
        }
        if (!settings.value(entry(type, kInStore)).toBool())
            continue;
        const quint64 wish = m_wishCounter;
        {
            QMutexLocker lock(&m_mutex);
            m_reading.insert(type);
        }
        secrets().read(
            key(type), this, [this, type, wish](SecretStore::Status status, const QString& secret) {
                {
                    QMutexLocker lock(&m_mutex);
                    // A password set since wins over what the store held.
                    if (m_wishes.value(type) > wish)
                        return;
                    m_passwords.insert(type, secret);
                }
                if (status == SecretStore::Status::Unavailable)
                    qCWarning(lcCore) << "no secret store answers for the proxy password";
                else if (status == SecretStore::Status::Failed)
                    qCWarning(lcCore) << "the secret store failed to give the proxy password";
                emit passwordRead(type);
                settle(type);
            });
    }
}

QString CWQProxySecrets::password(int type) const
{
    QMutexLocker lock(&m_mutex);
    return m_passwords.value(type);
}

bool CWQProxySecrets::waitForStore(int type) const
{
    QMutexLocker lock(&m_mutex);
    // The answer comes on the GUI thread: waiting there would only hold it up.
    if (QThread::currentThread() == thread())
        return !m_reading.contains(type);
    while (m_reading.contains(type)) {
        if (!m_settled.wait(&m_mutex, m_readingDeadline))
            return !m_reading.contains(type);
    }
    return true;
}

void CWQProxySecrets::settle(int type)
{
    QMutexLocker lock(&m_mutex);
    m_reading.remove(type);
    m_settled.wakeAll();
}

bool CWQProxySecrets::takeMarked(QSet<int>& marked, const QString& name)
{
    QSet<int> types;
    {
        QMutexLocker lock(&m_mutex);
        types.swap(marked);
    }
    QSettings settings(m_file, QSettings::IniFormat);
    for (int type : qAsConst(types))
        settings.remove(entry(type, name));
    return !types.isEmpty();
}

bool CWQProxySecrets::takePasswordsToRetype()
{
    return takeMarked(m_toRetype, kToRetype);
}

bool CWQProxySecrets::takePasswordsNotSaved()
{
    return takeMarked(m_notSaved, kUnsaved);
}

bool CWQProxySecrets::isBeingRead(int type) const
{
    QMutexLocker lock(&m_mutex);
    return m_reading.contains(type);
}

bool CWQProxySecrets::isForThisRunOnly(int type) const
{
    QMutexLocker lock(&m_mutex);
    return m_forThisRunOnly.contains(type);
}

void CWQProxySecrets::setPassword(int type, const QString& value)
{
    quint64 wish = 0;
    {
        QMutexLocker lock(&m_mutex);
        // Nothing given while the store has not told what it holds is no wish to remove it:
        // the caller cannot have seen the password (a locked store answers at the unlock).
        if (value.isEmpty() && m_reading.contains(type))
            return;
        m_passwords.insert(type, value);
        wish = ++m_wishCounter;
        m_wishes.insert(type, wish);
        if (value.isEmpty())
            m_forThisRunOnly.remove(type);
        m_moved.remove(type);
        m_toRetype.remove(type);
        m_notSaved.remove(type);
        // What the user set now is the password; the store's answer no longer counts.
        m_reading.remove(type);
        m_settled.wakeAll();
    }
    {
        QSettings settings(m_file, QSettings::IniFormat);
        settings.remove(entry(type, kOlderCopy));
        settings.remove(entry(type, kToRetype));
        if (value.isEmpty()) {
            settings.remove(entry(type, kInStore));
            settings.remove(entry(type, kNotKept));
            settings.remove(entry(type, kUnsaved));
        } else {
            settings.setValue(entry(type, kUnsaved), QStringLiteral("1"));
        }
    }
    if (value.isEmpty()) {
        secrets().remove(key(type), this, SecretStore::Answer());
        return;
    }
    secrets().write(key(type), value, this, [this, type, wish](SecretStore::Status status, const QString&) {
        const bool kept = status == SecretStore::Status::Ok;
        bool latest = false;
        bool removalSince = false;
        bool moved = false;
        {
            QMutexLocker lock(&m_mutex);
            latest = m_wishes.value(type) == wish;
            moved = latest && m_moved.remove(type);
            removalSince = !latest && m_passwords.value(type).isEmpty();
            if (latest && !kept)
                m_forThisRunOnly.insert(type);
            else if (latest)
                m_forThisRunOnly.remove(type);
        }
        // Landed after the password was cleared: taken back, the file marking none.
        if (removalSince && kept)
            secrets().remove(key(type), this, SecretStore::Answer());
        if (!latest)
            return;
        // A store that is there but failed: the file's marks stay, the next save asks again.
        if (status != SecretStore::Status::Failed)
            mark(type, kept);
        if (moved && status == SecretStore::Status::Unavailable)
            QSettings(m_file, QSettings::IniFormat).setValue(entry(type, kToRetype), QStringLiteral("1"));
        emit passwordKept(type, kept);
    });
}

void CWQProxySecrets::mark(int type, bool kept) const
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.remove(entry(type, kUnsaved));
    if (kept) {
        settings.setValue(entry(type, kInStore), QStringLiteral("1"));
        settings.remove(entry(type, kNotKept));
    } else {
        qCWarning(lcCore) << "no secret store keeps the proxy password: kept for this run only";
        settings.remove(entry(type, kInStore));
        settings.setValue(entry(type, kNotKept), QStringLiteral("1"));
    }
}
