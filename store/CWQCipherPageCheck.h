#pragma once

#include <QString>

// Tells a damaged first page from a wrong key: SQLCipher authenticates every page on its own, so a
// file whose later pages authenticate under the key has the right key and a broken first page.
// Knows the layout this SQLCipher writes by default (version 3: 1024-byte pages, PBKDF2-HMAC-SHA1
// with 64 000 rounds, an HMAC-SHA1 and its IV kept at the end of each page).
class CWQCipherPageCheck {
public:
    static const int kPageSize = 1024;

    // Whether any page after the first authenticates under the key; false when the file cannot be
    // read, has a single page, or its salt (the first 16 bytes) is damaged too.
    static bool anyPageAfterFirstAuthenticates(const QString& path, const QString& key);
    // Whether the salt (the first 16 bytes) is one byte repeated, as a zeroed or wiped first page
    // leaves it: no salt this SQLCipher draws looks so, and without the salt no key deciphers a page.
    static bool saltIsBlank(const QString& path);
};
