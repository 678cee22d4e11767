#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWaitCondition>
#include <functional>

// The proxy passwords of the network settings, one per proxy type, kept in the desktop's
// secret store beside the remembered sign-in password and never in settings.ini; the file
// only marks ("keyring") that the store holds one. A value an older version left in the file
// (enciphered under a key anyone on the machine can make, or in clear) moves into the store
// when read and leaves the file. Where no store runs, the password serves this run only and
// the file marks so ("notKept"); an older copy that no store took is marked ("retype") for
// the next start to tell that it must be typed again. The store is never waited for: its answers come as
// signals on the GUI thread. A password set while the store stays locked is marked
// ("unsaved") until the store takes it, so that a start after a run that ended first can tell.
class CWQProxySecrets : public QObject {
    Q_OBJECT
public:
    explicit CWQProxySecrets(QObject* parent = nullptr);

    // Forgets what this run held and reads the file's proxy groups again.
    void load(const QString& settingsFile, const std::function<QString(const QString&)>& decipher);
    QString password(int type) const;
    void setPassword(int type, const QString& value);
    // No store kept the type's password: it is known for this run only.
    bool isForThisRunOnly(int type) const;
    // Whether an older version's password moved out of the file in an earlier run and no
    // store took it, so it must be typed again; true once, for the next start to say so.
    bool takePasswordsToRetype();
    // Whether a password set in an earlier run never reached the store (it stayed locked to
    // the end of that run, or failed), so the store may still give an older one; true once,
    // for the next start to say so.
    bool takePasswordsNotSaved();
    // The store has not answered yet for the type's password (a locked one answers at the unlock).
    bool isBeingRead(int type) const;
    // Blocks a thread other than the GUI thread while the store is still being read for the
    // type, so that a connection through the proxy does not go without its password; at most
    // a few seconds from load(), since a locked store may answer only much later. False when
    // the store has not answered.
    bool waitForStore(int type) const;

signals:
    // The store answered with the type's password; waitForStore() returns once the
    // receivers (direct ones on the GUI thread) have run.
    void passwordRead(int type);
    // The store kept the type's password, or none runs.
    void passwordKept(int type, bool kept);

private:
    void mark(int type, bool kept) const;
    void settle(int type);
    bool takeMarked(QSet<int>& types, const QString& name);

    QString m_file;
    mutable QMutex m_mutex;
    QHash<int, QString> m_passwords;
    QSet<int> m_forThisRunOnly;
    QSet<int> m_moved; // came from an older version's copy this run
    QSet<int> m_toRetype;
    QSet<int> m_notSaved;
    QSet<int> m_reading;
    QDeadlineTimer m_readingDeadline;
    mutable QWaitCondition m_settled;
    QHash<int, quint64> m_wishes;
    quint64 m_wishCounter = 0;
};
