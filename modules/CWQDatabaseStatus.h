#pragma once

#include <QString>
#include <QVariantMap>

// How a platform's database was opened, for the sign-in to show. A file the client could not
// use (its key no longer opens it, it is too old, damaged, or its upgrade failed) is never deleted: it is
// moved aside under a time-stamped name and a fresh file is started.
struct CWQDatabaseStatus {
    enum Code {
        NotOpened = 0,
        Opened = 1, // an existing file, at the current version
        Created = 2, // no file was there; a new one was made
        MovedAside = 3, // the old file was kept aside (asidePath); a new one was made
        Failed = 4, // no usable database; the text says why
    };
    enum Reason {
        NoReason = 0,
        WrongKey = 1, // the key made on this machine for this account does not open the file
        TooOld = 2, // below the oldest version that can be upgraded
        UpgradeFailed = 3,
        Asked = 4, // a fresh file was asked for
        NotADatabase = 5, // the file is no database (cut short, damaged first page)
        Damaged = 6, // the file failed its integrity check
        FolderNotWritable = 7, // (Failed) the data folder takes no writes; the file stays as it was
    };

    Code code = NotOpened;
    Reason reason = NoReason;
    QString text; // one sentence for the user (CWQDatabaseStatusText); the details are in the log
    QString asidePath;

    bool isNew() const { return code == Created || code == MovedAside; }
    bool usable() const { return code == Opened || isNew(); }
    bool operator==(const CWQDatabaseStatus& other) const
    {
        return code == other.code && reason == other.reason && text == other.text
            && asidePath == other.asidePath;
    }
    bool operator!=(const CWQDatabaseStatus& other) const { return !(*this == other); }
    // "dbStatus", "dbReason", "dbStatusText", "dbAsidePath", as notifications carry it.
    QVariantMap toMap() const
    {
        return { { QStringLiteral("dbStatus"), int(code) }, { QStringLiteral("dbReason"), int(reason) },
            { QStringLiteral("dbStatusText"), text }, { QStringLiteral("dbAsidePath"), asidePath } };
    }
};
