#pragma once

#include <QString>

// The desktop's secret store (the Secret Service of GNOME Keyring, or KWallet) through
// QtKeychain: one secret per key under the program's service name, never a copy on disk.
// Each call waits for the store's answer for at most kWaitMs; the store's D-Bus traffic runs
// on a thread of its own, so no event loop runs beneath the caller while it waits.
class SecretStore {
public:
    enum class Status { Ok, NotFound, Unavailable };
    static constexpr int kWaitMs = 5000;

    explicit SecretStore(const QString& service);

    Status read(const QString& key, QString* secret) const;
    Status write(const QString& key, const QString& secret) const;
    // Ok also when there was nothing under the key.
    Status remove(const QString& key) const;
    // Whether a store answers at all on this desktop.
    bool isAvailable() const;

private:
    QString m_service;
};
