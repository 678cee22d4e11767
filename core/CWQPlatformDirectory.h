#pragma once

#include "core/CWQSeam.h"

#include "core/CWQRunFunctionTask.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// What the lower layers may ask of the platform registry. The registry of the
// modules layer implements it and installs itself at start-up; until then the
// default answers describe "no platform": empty texts, zero ids, false flags.
class CWQPlatformDirectory : public CWQSeam<CWQPlatformDirectory> {
public:
    virtual ~CWQPlatformDirectory() = default;

    virtual quint64 getCurrentPlatId() const { return 0; }
    virtual QString getRecordDomain(quint64 uPlatId) const;
    virtual QString getCurrentRecordDomain() const { return getRecordDomain(getCurrentPlatId()); }
    virtual QString getUserUniId(quint64 uPlatId) const;
    virtual QString getCurrentUserUniId() const { return getUserUniId(getCurrentPlatId()); }
    virtual quint64 getOrgId(quint64 uPlatId) const;
    virtual QString getSessionId(quint64 uPlatId) const;
    virtual QByteArray getSessionKey(quint64 uPlatId) const;
    virtual QByteArray getCryptKey(quint64 uPlatId) const;
    virtual QString getInitSeq(quint64 uPlatId) const;
    virtual bool isQuitStatus() const { return false; }
    virtual bool getMainWinshowed() const { return false; }
    // The store's queued reads: runs the task on the platform's local-query thread; false (and
    // the task dropped unrun) when the platform has no such thread.
    virtual bool queueLocalQuery(quint64, const CWQRunFunctionTask&) const { return false; }
    // Keeps the platform's unread total, as the store's unread task computed it.
    virtual void setPlatUnreadCount(quint64, int) { }
    // The remembered-password cipher of the platform manager (Base64 text).
    // Without a registry nothing can be enciphered, so nothing is stored in clear.
    virtual QString encryptPassword(const QString&) const { return QString(); }
    // Empty when the text does not decipher.
    virtual QString decryptPassword(const QString&) const { return QString(); }
    // Connection facts of a registered platform, asked by the protocol threads.
    virtual bool hasPlatform(quint64) const { return false; }
    virtual QString getServerAddress(quint64) const { return QString(); }
    virtual quint16 getServerPort(quint64) const { return 0; }
    // The server attribute encryptType; above 1 the platform enciphers packet bodies.
    virtual int getEncryptType(quint64) const { return 0; }
    // WQ::WQUserStatus of the platform's user (WQUserOffline when unknown).
    virtual int getUserStatus(quint64) const { return 0; }
    virtual bool getLoginWhenConnected(quint64) const { return false; }
    // The pre-login platform of the password sign-in.
    virtual bool isPasswordLoginPlatform(quint64) const { return false; }
    // The web base address of the platform's server information; empty when unknown.
    virtual QString getWebBaseUrl(quint64) const { return QString(); }
    // The server attribute resDownloadServer: base address of enciphered resource downloads.
    virtual QString getResDownloadServer(quint64) const { return QString(); }
    // The resource module: where the deciphered copy of a resource lies (empty when
    // unknown), and the queued fetch of a resource from the resource server, which
    // reports through notifyResource. Without a registry nothing is fetched.
    virtual QString getDecFilePath(const QString&, const QString&) const { return QString(); }
    virtual void getResource(quint64 /*uPlatId*/, const QString& /*resId*/, const QString& /*localPath*/,
        bool /*notifyProgress*/, const QVariantMap& /*options*/, const QVariantMap& /*retMap*/,
        bool /*insertFirst*/) const
    {
    }
};

template <> CWQSeamSlot CWQSeam<CWQPlatformDirectory>::s_slot;
