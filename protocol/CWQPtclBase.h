#pragma once

#include "protocol/CWQFrameCodec.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace PacketFields {
class ReplyLists;
}

// How a platform seals packet bodies: whether it enciphers them, and under which key.
struct CWQBodyCipher {
    bool enciphers = false;
    QByteArray key;
    // The registry still held the platform once its answer was read: an answer read while the
    // platform was leaving may be the fallback of one already gone, and is not its cipher.
    bool known = false;
    // The registry's answer for the platform; an unknown platform enciphers nothing.
    static CWQBodyCipher ofPlatform(quint64 uPlatId);
    // Takes the registry's answer while it knows the platform: a connection whose platform is
    // leaving still seals what it sends last with the cipher it had, never with none.
    void refresh(quint64 uPlatId);
};

// Base of every command packet: header defaults, the common request and reply keys,
// packing into a frame and unpacking a received one. A plain object used by one
// thread at a time; the queues of the protocol threads hand it over.
class CWQPtclBase {
public:
    // ptclFlags bits.
    enum PtclFlag : quint16 {
        MayEncrypt = 0x1, // the body may be enciphered
        ResendOnTimeout = 0x2, // kept and sent again instead of failing when the reply is late
        NoQueueExpiry = 0x4, // set together with ResendOnTimeout by some classes
        DropOnReconnect = 0x8, // discarded without a report when the connection is rebuilt
    };

    CWQPtclBase();
    virtual void parseResponse(const QVariantMap& reply);
    virtual QVariantMap buildRequest();
    virtual ~CWQPtclBase();
    // Packs the packet; an empty result means the body could not be sealed, and
    // stateCode/stateDesc then say why.
    virtual QByteArray encode();
    // header may be null; the header is then read from the frame.
    virtual void decode(const QByteArray& frame, const PackageHeader* header);

    static PackageHeader parseHeader(const QByteArray& frame);
    // Appends the 32 bytes of the current header to frame.
    void writeHeader();

    // Fails a request that gets no reply: stateCode -12 and the text, offered to the
    // handlers in module order, then deleted. Takes ownership.
    static void deliverOffline(CWQPtclBase* packet, const QString& text);
    // The same with another status code (a body that could not be sealed, a reused
    // sequence number, a resend bound reached).
    static void deliverFailure(CWQPtclBase* packet, int stateCode, const QString& text);
    // "You are offline" as the supplementary dictionary translates it.
    static QString offlineText();
    // The same for a server that takes requests but does not answer them.
    static QString noAnswerText();
    // Why a connection through a proxy waits: the proxy refused the credentials it was given.
    static QString proxyRefusedText();
    // Why a connection through a proxy waits: its password is in a keyring still locked.
    static QString proxyPasswordAwaitedText();
    // The last sequence number handed out (process-wide, shared by all packets).
    static quint16 lastSequence();
    // Gives a copy of a packet a sequence number of its own, as a new request needs: a server
    // answers a number once and takes the same number again for a resend of that request.
    void takeNewSequence();

    bool hasFlag(PtclFlag flag) const { return (ptclFlags & flag) != 0; }
    // A request of the session (it carries its id) that a connection made anew holds back until
    // the session is resumed or signed in again; the requests that do so go first.
    bool waitsForSession() const { return header.msgAction == 1 && !sessionId.isEmpty() && !opensSession(); }
    // True for the set-up, sign-in and resume requests.
    virtual bool opensSession() const { return false; }
    // The encipher condition: MayEncrypt set and the platform enciphers.
    bool mayEncipher() const;
    // Packs with this cipher instead of asking the registry: the connection keeps its
    // platform's, which a platform that is leaving (its sign-out) no longer answers for.
    void useCipher(const CWQBodyCipher& cipher)
    {
        m_cipher = cipher;
        m_cipherGiven = true;
    }

    PackageHeader header;
    // The UTF-8 text of a received body (its QString form is the body text).
    QByteArray body;
    quint32 bodyLength = 0;
    QByteArray binary;
    QString sessionId;
    QString stateDesc;
    QByteArray frame;
    quint64 uPlatId = 0;
    quint64 orgId = 0;
    QString reqTag;
    QString recordDomain;
    int stateCode = 0;
    quint16 ptclFlags = MayEncrypt;
    // Construction and last packing, in ms of CWQMonotonicClock: the ages the time-out rules
    // count. The header's time is the wall clock's, for the server.
    qint64 createTime = 0;
    qint64 packedAt = 0;
    // Place of the request's first write among its platform's requests (0 until written):
    // requests sent again go out in this order.
    quint64 sendOrder = 0;
    // How many times its answer was late and it was set aside to be sent again.
    int unanswered = 0;
    // Set by a handler that could not keep what a push brought (a full disk): the push is
    // not acknowledged, so the server still counts it as undelivered.
    bool notTaken = false;
    // Set by a handler that acknowledged the push itself, ahead of stopping its platform: the
    // frame thread does not acknowledge it again.
    bool acknowledged = false;

protected:
    // Acknowledgement bodies of the push classes, each after the base keys.
    // Echo: the push's own stateCode and stateDesc.
    QVariantMap buildAckRequest();
    // Zero: stateCode 0 and an empty stateDesc.
    QVariantMap buildZeroAckRequest();
    // Code only: stateCode 0.
    QVariantMap buildCodeAckRequest();

    // The given cipher, else the registry's for the platform.
    CWQBodyCipher bodyCipher() const;
    // Marks a packing failure; encode then returns an empty frame.
    QByteArray failPacking(int status);
    // Called from buildRequest when one of its values could not be made (a failed RSA
    // encryption, say): encode then sends nothing and reports the status.
    void failBuild(int status) { m_buildStatus = status; }
    // The parse entry of the trace: header fields, status and the body's size, never its text.
    void traceParse() const;
    // The record lists that decode fills while it parses the body, for a reply whose lists can
    // be long (PacketFields::ReplyLists); null for the others, whose lists come in the map.
    virtual PacketFields::ReplyLists* replyLists() { return nullptr; }

private:
    int m_buildStatus = PTCL_CODEC_OK;
    bool m_bodyRead = true;
    CWQBodyCipher m_cipher;
    bool m_cipherGiven = false;
};

// The heartbeat: four zero bytes, no trace entry.
class CKLPtclHeartBeat : public CWQPtclBase {
public:
    CKLPtclHeartBeat();
    QByteArray encode() override;
    void decode(const QByteArray& frame, const PackageHeader* header) override;
};
