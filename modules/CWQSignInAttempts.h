#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <QtGlobal>

// The sign-in exchange each platform has under way, so that a connection never carries two
// logins at once and a reply or failure of an abandoned exchange (its connection was rebuilt)
// changes nothing; and the QR code each QR platform was given, so that a confirmation counts
// only for the platform that asked for that code. Safe from any thread.
class CWQSignInAttempts {
public:
    // Starts an exchange for the platform and returns its tag; empty when one is under way.
    QString begin(quint64 uPlatId);
    // True when the tag names the platform's exchange under way; that exchange then ends.
    bool finish(quint64 uPlatId, const QString& tag);
    // True when the tag names the platform's exchange under way (it goes on).
    bool isCurrent(quint64 uPlatId, const QString& tag) const;
    // The exchange under way, if any, is abandoned: its connection is gone or the user is
    // offline. True when there was one.
    bool abandon(quint64 uPlatId);

    void setQRCode(quint64 uPlatId, const QString& code);
    QString qrCode(quint64 uPlatId) const;
    // The code given to the platform, taken once.
    QString takeQRCode(quint64 uPlatId);

private:
    mutable QMutex m_mutex;
    QHash<quint64, QString> m_current;
    QHash<quint64, QString> m_qrCodes;
    quint64 m_counter = 0;
};
