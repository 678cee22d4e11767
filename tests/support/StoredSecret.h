#pragma once

#include "platform/SecretStore.h"
#include "support/VkTest.h"

#include <QObject>
#include <QString>

// What the desktop's secret store holds under the program's key, once it has answered (empty
// when it holds nothing or does not answer).
inline QString storedSecret(const QString& key)
{
    QObject context;
    bool answered = false;
    QString secret;
    SecretStore(QStringLiteral("vokara")).read(key, &context, [&](SecretStore::Status, const QString& read) {
        secret = read;
        answered = true;
    });
    VkTest::waitUntil([&answered] { return answered; });
    return secret;
}
