#pragma once

// Table helpers for the packet family tests: a packet made in the _data function, the body it
// builds with the base keys taken off, and replies given as JSON text.
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQPtclBase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QtTest>

#include <functional>

using PacketPtr = QSharedPointer<CWQPtclBase>;
using PacketCheck = std::function<void(CWQPtclBase*)>;
Q_DECLARE_METATYPE(PacketPtr)
Q_DECLARE_METATYPE(PacketCheck)

namespace PacketCases {

inline const QString kDomain = QStringLiteral("test.domain");

// A registry that names the record domain of every platform.
class DomainDirectory : public CWQPlatformDirectory {
public:
    QString getRecordDomain(quint64) const override { return kDomain; }
};

inline void installDirectory()
{
    static DomainDirectory directory;
    CWQPlatformDirectory::install(&directory);
}

// The body as decode hands it to parseResponse.
inline QVariantMap json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // A fixture that does not parse would test an empty body and pass for the wrong reason.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture %s: %s", text, qPrintable(error.errorString()));
    return document.object().toVariantMap();
}

// Builds the request and checks the base keys; returns the packet's own keys as JSON.
inline QJsonObject ownKeys(CWQPtclBase& packet)
{
    QVariantMap body = packet.buildRequest();
    if (body.value(QStringLiteral("recordDomain")).toString() != kDomain
        || !body.contains(QStringLiteral("orgId")))
        QTest::qFail("base keys missing", __FILE__, __LINE__);
    body.remove(QStringLiteral("recordDomain"));
    body.remove(QStringLiteral("orgId"));
    body.remove(QStringLiteral("sessionId"));
    return QJsonObject::fromVariantMap(body);
}

inline QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Adds a row of the request table: command id, option bits, action and the own keys (null: not
// compared here).
inline void addRequest(
    const char* name, CWQPtclBase* packet, quint32 command, quint16 flags, int action, const char* body)
{
    QTest::newRow(name) << PacketPtr(packet) << command << flags << action << QString::fromUtf8(body);
}

inline void requestColumns()
{
    QTest::addColumn<PacketPtr>("packet");
    QTest::addColumn<quint32>("command");
    QTest::addColumn<quint16>("flags");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("body");
}

// The checks of one request row.
inline void verifyRequest()
{
    QFETCH(PacketPtr, packet);
    QFETCH(quint32, command);
    QFETCH(quint16, flags);
    QFETCH(int, action);
    QFETCH(QString, body);
    QCOMPARE(packet->header.ptclType, command);
    QCOMPARE(packet->ptclFlags, flags);
    QCOMPARE(int(packet->header.msgAction), action);
    if (body.isEmpty()) // the row's body is checked on its own
        return;
    const QJsonObject own = ownKeys(*packet);
    const QJsonObject expected = QJsonDocument::fromJson(body.toUtf8()).object();
    if (own != expected)
        qWarning() << "built:" << QJsonDocument(own).toJson(QJsonDocument::Compact);
    QCOMPARE(own, expected);
}

inline void replyColumns()
{
    QTest::addColumn<PacketPtr>("packet");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<PacketCheck>("check");
}

inline void addReply(const char* name, CWQPtclBase* packet, const char* reply, PacketCheck check)
{
    QTest::newRow(name) << PacketPtr(packet) << QString::fromUtf8(reply) << check;
}

// Parses the reply into the packet and runs the row's checks on it.
inline void verifyReply()
{
    QFETCH(PacketPtr, packet);
    QFETCH(QString, reply);
    QFETCH(PacketCheck, check);
    packet->parseResponse(json(reply.toUtf8().constData()));
    check(packet.data());
}

// Parses bodies in which every given key holds a value of the wrong kind (an object, a list of
// non-objects, a text, a fraction, a flag), then builds the packet's body again: neither may crash.
inline void parseHostile(CWQPtclBase& packet, const QStringList& keys)
{
    const QVariantList values { QVariantMap { { "a", 1 } }, QVariantList { 1, "x", QVariant() },
        QStringLiteral("12"), 3.5, true };
    for (const QVariant& value : values) {
        QVariantMap body;
        for (const QString& key : keys)
            body.insert(key, value);
        packet.parseResponse(body);
        packet.buildRequest();
    }
}

} // namespace PacketCases
