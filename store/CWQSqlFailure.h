#pragma once

#include <QSqlError>

// What a failed statement says about the file under it: SQLite's primary result code, taken from
// the driver's native code (extended codes keep it in their low byte).
class CWQSqlFailure {
public:
    enum Kind {
        Other, // the statement itself failed; the file is fine as far as this says
        Corrupt, // "database disk image is malformed"
        NotADatabase, // the file, or its first page under this key, is no database
    };
    static Kind classify(const QSqlError& error)
    {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok);
        if (!ok)
            return Other;
        switch (code & 0xff) {
        case 11:
            return Corrupt;
        case 26:
            return NotADatabase;
        default:
            return Other;
        }
    }
    // Whether the failure means the file is damaged (as opposed to a bad statement or a busy file).
    static bool meansDamage(const QSqlError& error) { return classify(error) != Other; }
};
