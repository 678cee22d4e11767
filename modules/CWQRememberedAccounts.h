#pragma once

#include <QString>

#include <functional>

class QObject;
class QSettings;

// The remembered accounts file "psf.ini" in the private data folder: one section per login
// name, in it per account (uPlatId) the remember mark "remberPass", the mark "keyring" that
// the desktop's secret store keeps the account's password, and the mark "notKept" that a
// password to remember found no store to keep it ("declined": the user dismissed the making
// of a keyring). The password kept is the form the sign-in
// sends (Base64 of the triple MD5 of what the user typed): whoever reads it can sign in, so
// it never stays in the file. Older versions kept it there enciphered under a key anyone on
// the machine can make ("pppp"); such a copy moves into the store when it is read, and
// leaves the file even where no store runs. The file is readable by the user only and
// replaced atomically on every write.
//
// The store is never waited for: its calls answer later, on the GUI thread, to a context
// that must still be there. The keyring mark is set only when a write has landed and is still
// what the account wants; a write that lands after a newer wish is taken back.
class CWQRememberedAccounts {
public:
    // Failed: a store is there but did not answer or failed; nothing is marked, and the next
    // save asks it again. Declined: the user dismissed the keyring's prompt to make one; the
    // file marks the password as not kept, for that reason.
    enum class Kept { Yes, NoStore, Failed, Declined };
    using KeptAnswer = std::function<void(Kept kept)>;
    using PasswordAnswer = std::function<void(const QString& password, Kept kept)>;

    static QString filePath();
    // Where earlier versions kept it (the data folder).
    static QString legacyFilePath();

    // A settings object on the file inside the group of the login name and the account. For
    // writing, the file is made first (private); reading makes no file. Hand it to close().
    static QSettings* open(const QString& loginName, quint64 uPlatId, bool forWriting);
    // Writes what the object holds now and makes sure the file is the user's only; deletes it.
    static bool close(QSettings* settings);

    // Keeps the account's password in the secret store and removes an older copy from the
    // file; an empty password removes it from both. The answer (optional) says whether a store
    // keeps it; without one, the file marks that the password was not kept.
    static void keepPassword(const QString& loginName, quint64 uPlatId, const QString& password,
        QObject* context = nullptr, KeptAnswer answer = KeptAnswer());
    // Whether the file says a password to remember found no store, or (wasDeclined) found a
    // keyring whose making the user dismissed.
    static bool wasNotKept(const QString& loginName, quint64 uPlatId);
    static bool wasDeclined(const QString& loginName, quint64 uPlatId);
    // Whether the file says the store keeps the account's password.
    static bool isInStore(const QString& loginName, quint64 uPlatId);
    // The account's password from the store; an empty one when the file marks none. An older
    // file's copy answers at once and moves into the store.
    static void readPassword(
        const QString& loginName, quint64 uPlatId, QObject* context, PasswordAnswer answer);
    // Whether this desktop has a secret store that keeps passwords.
    static void checkCanKeepPasswords(QObject* context, KeptAnswer answer);

    static QString encryptPassword(const QString& text);
    // Empty when the text does not decipher (another machine's file, a damaged entry).
    static QString decryptPassword(const QString& stored);
    // The form the server expects: a text already in that form is kept, anything else (an
    // older file's clear text) is hashed; empty stays empty.
    static QString serverForm(const QString& password);

    // Moves an older file: remembered accounts only, passwords into the store; the old file
    // is deleted once the new one is written. Nothing when a new file exists or no old one.
    static bool moveLegacyFile();
};
