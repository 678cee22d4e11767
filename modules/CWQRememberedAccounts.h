#pragma once

#include <QString>

class QSettings;

// The remembered accounts file "psf.ini" in the private data folder: one section per login
// name, in it per account (uPlatId) the remember mark "remberPass" and the enciphered
// password "pppp". The password kept is the form the sign-in sends (Base64 of the triple
// MD5 of what the user typed); the cipher key is bound to this machine. The file is
// readable by the user only and replaced atomically on every write.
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
