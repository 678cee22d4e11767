#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One account the local server signs in.
struct CWQLocalAccount {
    QString mobile;
    QString password;
    quint64 userId = 0;
    QString userUniId;
    QString name;
};

// What the local server serves, read from its data file.
struct CWQLocalServerData {
    QString serverIdentity = QStringLiteral("VOKARA-LOCAL");
    quint64 orgId = 0;
    QString recordDomain;
    // 0: bodies in clear; 2: connections are set up with a seed and bodies enciphered.
    int encryptType = 0;
    // PEM private key that opens the client's connection seed (path relative to the data file).
    QString rsaPrivateKeyPath;
    QList<CWQLocalAccount> accounts;
    QVariantList systemMessages;
    // Pushes sent to a session right after it signs in: maps with "ptclType" and "body".
    QVariantList pushesOnLogin;

    const CWQLocalAccount* account(const QString& mobile) const;
    // False with a reason when the file cannot be read or is not a JSON object.
    bool load(const QString& path, QString* error);
};
