#pragma once

#include <QString>

class QSettings;

// The remembered accounts file "psf.ini" in the private data folder: one section per login
// name, in it per account (uPlatId) the remember mark "remberPass" and the mark "keyring"
// that the desktop's secret store keeps the account's password. The password kept is the
// form the sign-in sends (Base64 of the triple MD5 of what the user typed): whoever reads it
// can sign in, so it never stays in the file. Older versions kept it there enciphered under
// a key anyone on the machine can make ("pppp"); such a copy moves into the store when it
// is read, and leaves the file even where no store runs. The file is readable by the user
// only and replaced atomically on every write.
class CWQRememberedAccounts {
public:
    static QString filePath();
    // Where earlier versions kept it (the data folder).
    static QString legacyFilePath();

    // A settings object on the file inside the group of the login name and the account. For
    // writing, the file is made first (private); reading makes no file. Hand it to close().
    static QSettings* open(const QString& loginName, quint64 uPlatId, bool forWriting);
    // Writes what the object holds now and makes sure the file is the user's only; deletes it.
    static bool close(QSettings* settings);

    // Keeps the account's password in the secret store, marks it in the file and removes an
    // older copy there; an empty password removes it from both. False when no store keeps
    // it: then the file holds no copy either.
    static bool keepPassword(const QString& loginName, quint64 uPlatId, const QString& password);
    // The account's password: the store's, or an older file's copy, which moves into the store.
    static QString readPassword(const QString& loginName, quint64 uPlatId);
    // Whether this desktop has a secret store that keeps passwords.
    static bool canKeepPasswords();

    static QString encryptPassword(const QString& text);
    // Empty when the text does not decipher (another machine's file, a damaged entry).
    static QString decryptPassword(const QString& stored);
    // The form the server expects: a text already in that form is kept, anything else (an
    // older file's clear text) is hashed; empty stays empty.
    static QString serverForm(const QString& password);

    // Moves an older file: remembered accounts only, passwords enciphered; the old file is
    // deleted once the new one is written. Nothing when a new file exists or no old one.
    static bool moveLegacyFile();
};
