#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One account the local server signs in. The data file may hold the password in clear;
// only the client's stored form (CWQLocalCredential::storedPassword) is kept.
struct CWQLocalAccount {
    QString mobile;
    QString storedPassword;
    QString initialPassword; // the stored form the data file gave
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
    // PEM private key that signs the offered client update.
    QString updateSigningKeyPath;
    QList<CWQLocalAccount> accounts;
    QVariantList systemMessages;
    // Pushes sent to a session right after it signs in: maps with "ptclType" and "body".
    QVariantList pushesOnLogin;
    // The organisation ("name", "departments", "members"), its groups and the conversation
    // history that a new state folder starts with ("from", "to", "text", "mimeType"...).
    QVariantMap organisation;
    QVariantList groups;
    QVariantList messages;
    // Further data of the other command families, by family name.
    QVariantMap extras;
    // Members and departments to generate on top of the file's organisation.
    int generatedMembers = 0;
    int generatedDepartments = 0;
    // How long a called conference member takes to answer; 0: nobody answers by themselves.
    int conferencePickUpMs = 0;
    // Where accounts, messages, groups and resources are kept across restarts (empty: memory).
    QString stateFolder;
    // The name clients reach the server by, handed out as the platform's address (empty:
    // 127.0.0.1). It must resolve to a loopback address, which the server listens on. Clients
    // leave loopback addresses out of their proxy, but not such a name.
    QString hostName;

    const CWQLocalAccount* account(const QString& mobile) const;
    const CWQLocalAccount* accountByUserUniId(const QString& userUniId) const;
    // False with a reason when the file cannot be read or is not a JSON object.
    bool load(const QString& path, QString* error);
};
