#pragma once

#include <QSet>
#include <QString>
#include <QVariantMap>

// What the user is told about the conversation store: how the account's database was opened
// (a file kept aside, a failure) once after its sign-in, and once that nothing new can be kept
// while the disk is full or the data folder read-only. Each text says each thing once.
class CWQStoreNotice {
public:
    // The text to show for a load notification's status keys ("dbStatus", "dbReason",
    // "dbStatusText"); empty when the database opened as it should and can be written, or when
    // the platform's status was told already.
    QString afterLoad(quint64 uPlatId, const QVariantMap& status, const QString& dataFolder);
    // The text to show when a received message was not kept; empty once told.
    QString afterNotStored();

    static QString cannotKeepText();
    // True when the folder takes nothing new: it or a database in it is read-only, or the disk
    // holding it is (nearly) full.
    static bool cannotKeep(const QString& dataFolder);

private:
    QSet<quint64> m_loadTold;
    bool m_cannotKeepTold = false;
};
