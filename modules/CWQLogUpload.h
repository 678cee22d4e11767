#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Sends the log copies and the crash dump to the current account's upload service (its
// statUrl): an access token from "/GetUploadDataStateServlet", then every file, in Base64,
// in one multipart part posted to "/upload". Synchronous; every failure ends it quietly.
// What is sent holds no secret: the session ids and keys, client seeds, body keys and
// stored password forms of every platform are cut out of each file before it is encoded.
class CWQLogUpload {
public:
    static const QByteArray kBoundary;

    static void upload(const QStringList& files);

    // The multipart body of the files (those that do not open are left out) as of `when`.
    static QByteArray buildBody(
        const QStringList& files, const QList<QByteArray>& secrets, const QDateTime& when);
    // Every occurrence of a secret (8 bytes or longer) replaced by "<redacted>".
    static QByteArray scrub(QByteArray content, const QList<QByteArray>& secrets);
    // The secrets of the platforms now in the registry, in their raw, Base64 and hex forms.
    static QList<QByteArray> platformSecrets();
};
