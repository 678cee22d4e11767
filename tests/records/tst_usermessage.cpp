/*
 * Checks how a message record converts to and from a QVariantMap, how an outgoing message gets its
 * header, and how a sync command holds its message. Most slots are table driven: a slot ending in
 * _data adds rows, and Qt Test runs the slot of the same base name once per row, which builds a
 * map, passes it to fromMap and compares fields or the toMap result. Message text sits in these
 * maps as base64 of its UTF-8 bytes. The header test also installs a shared platform directory,
 * which it takes out again before that local object goes out of scope.
 */
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQRecordMetaTypes.h"
#include "support/VkTest.h"

namespace {
// Knows a single platform, number 3, and calls it current. Another id yields empty strings, so a
// header built from the wrong id shows up as an empty sender or domain.
class FakeDirectory : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return 3; }
    QString getRecordDomain(quint64 uPlatId) const override { return uPlatId == 3 ? "cur.dom" : QString(); }
    QString getUserUniId(quint64 uPlatId) const override { return uPlatId == 3 ? "100@cur.dom" : QString(); }
};

// Encodes the UTF-8 bytes, so Chinese text and emoji survive; the base64 result is pure ASCII,
// which makes fromLatin1 lossless.
QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}
}

class TestUserMessage : public QObject {
    Q_OBJECT
private slots:
    void newRecordMap()
    {
        const QVariantMap map = CWQModelUserMessage().toMap();
        // Whole maps are compared, so this also pins which keys a fresh record leaves out: id,
        // recordDomain and clientRecordId must be absent, not merely empty. The defaults
        // messageType 2 and direction 1 differ from the zeros that reading an empty map gives.
        const QVariantMap expected { { "userId", quint64(0) }, { "messageType", 2u }, { "category", 0u },
            { "refId", quint64(0) }, { "contentType", 0u }, { "direction", 1u }, { "sendingState", 0 },
            { "sendTime", quint64(0) }, { "sender", QString() }, { "dialogId", QString() },
            { "message", QString() } };
        QCOMPARE(map, expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QVariantMap>("map");
        // Values chosen to break narrow or lossy handling: a refId of 2^40 needs more than 32
        // bits, sendingState is negative, and the text mixes a CRLF with an emoji that takes two
        // UTF-16 units.
        QTest::newRow("text") << QVariantMap { { "recordDomain", "d" }, { "userId", quint64(5) },
            { "messageType", 1u }, { "category", 3u }, { "refId", quint64(1) << 40 }, { "contentType", 0u },
            { "direction", 2u }, { "sendingState", -2 }, { "sendTime", quint64(1700000000000) },
            { "sender", "9@d" }, { "dialogId", "Qun-12@d" }, { "clientRecordId", "c-1" },
            { "message", base64(QString::fromUtf8("第一行\r\n[微笑] ünïcode 😀")) }, { "id", qint64(777) },
            { "displayRule", "rule" }, { "priority", 3 } };
        // Has an attachmentResId, so the empty attachmentName must still be written. The userId
        // has all 64 bits set, and keys missing here, such as id, must not appear in the result.
        QTest::newRow("attachment") << QVariantMap { { "userId", ~quint64(0) }, { "messageType", 2u },
            { "category", 0u }, { "refId", quint64(0) }, { "contentType", 2u }, { "direction", 1u },
            { "sendingState", 1 }, { "sendTime", quint64(1) }, { "sender", "s" }, { "dialogId", "x" },
            { "mimeType", "image/png" }, { "extraProp", "{}" }, { "extraContent", "e" },
            { "attachmentResId", "res" }, { "attachmentName", QString() }, { "message", QString() } };
    }
    void roundTrip()
    {
        QFETCH(QVariantMap, map);
        CWQModelUserMessage message;
        message.fromMap(map);
        QCOMPARE(message.toMap(), map);
    }

    void fieldsFromMap()
    {
        CWQModelUserMessage message;
        message.fromMap({ { "userId", ~quint64(0) }, { "dialogId", "Qun-12@d" }, { "sendingState", -2 },
            { "message", base64(QString::fromUtf8("你好")) } });
        // All 64 bits set reads as -1 in the signed field; toMap must turn it back into
        // 18446744073709551615, so the bit pattern is kept.
        QCOMPARE(message.userId, qint64(-1));
        // The map has no group key: the 12 comes from the dialogId, between "Qun-" and "@".
        QCOMPARE(message.groupId, qint64(12));
        QCOMPARE(message.sendingState, qint8(-2));
        QCOMPARE(message.message, QString::fromUtf8("你好"));
        QCOMPARE(message.toMap().value("userId").toULongLong(), ~quint64(0));
    }

    void refIdKeepsItsWidth_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected");
        // Cut to 32 bits, this value would become 0; the next row, 2^31, would become -2147483648
        // in a signed 32-bit integer.
        QTest::newRow("2^32") << QVariant(quint64(4294967296)) << qint64(4294967296);
        QTest::newRow("2^31") << QVariant(quint64(2147483648)) << qint64(2147483648);
        QTest::newRow("negative") << QVariant(qint64(-7)) << qint64(-7);
        QTest::newRow("text digits") << QVariant("123") << qint64(123);
        QTest::newRow("not a number") << QVariant("x") << qint64(0);
    }
    void refIdKeepsItsWidth()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        CWQModelUserMessage message;
        message.fromMap({ { "refId", value } });
        QCOMPARE(message.refId, expected);
    }

    void attachmentNameOnlyWithResource()
    {
        CWQModelUserMessage message;
        message.attachmentName = "a.txt";
        // Without a resource id the name stays in the field but is left out of the map; setting
        // the id alone brings it back.
        QVERIFY(!message.toMap().contains("attachmentName"));
        message.attachmentResId = "r";
        QCOMPARE(message.toMap().value("attachmentName").toString(), QString("a.txt"));
    }

    void noticeSummary_data()
    {
        QTest::addColumn<QVariant>("extraProp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("summary") << QVariant("{\"summary\":\"S <b>\"}") << "S <b>";
        QTest::newRow("missing") << QVariant() << QString();
        // Valid JSON that is not an object gives an empty text, as does JSON that fails to parse.
        QTest::newRow("array") << QVariant("[1]") << QString();
        QTest::newRow("broken JSON") << QVariant("{\"summary\":") << QString();
    }
    void noticeSummary()
    {
        QFETCH(QVariant, extraProp);
        QFETCH(QString, expected);
        // For a notice the text must come from the summary in extraProp. The body here is valid
        // base64, so falling back to it would give "ignored" and fail the rows that expect an
        // empty string.
        QVariantMap map { { "contentType", WQ::MESSAGE_CONTENTTYPE_NOTICE },
            { "message", base64("ignored") } };
        // An invalid QVariant marks the row where the key is missing altogether, which differs
        // from a key with an empty value.
        if (extraProp.isValid())
            map.insert("extraProp", extraProp);
        CWQModelUserMessage message;
        message.fromMap(map);
        QCOMPARE(message.message, expected);
    }

    void beenRead_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("read");
        // Expected rule: direction 1 counts as read. A received message counts as read if its
        // sender is exactly "system", except for content types 8 and 20, or if its content type is
        // 4 with a category other than 23.
        QTest::newRow("sent") << 1 << "u" << 0 << 0 << true;
        QTest::newRow("received") << 2 << "u" << 0 << 0 << false;
        QTest::newRow("system line") << 2 << "system" << 0 << 0 << true;
        QTest::newRow("System other case") << 2 << "System" << 0 << 0 << false;
        QTest::newRow("system add group") << 2 << "system" << 8 << 0 << false;
        QTest::newRow("system contact verify") << 2 << "system" << 20 << 0 << false;
        QTest::newRow("sip cancelled") << 2 << "u" << 4 << 23 << false;
        QTest::newRow("sip other") << 2 << "u" << 4 << 22 << true;
    }
    void beenRead()
    {
        QFETCH(int, direction);
        QFETCH(QString, sender);
        QFETCH(int, contentType);
        QFETCH(int, category);
        QFETCH(bool, read);
        const QVariantMap map { { "direction", direction }, { "sender", sender },
            { "contentType", contentType }, { "category", category } };
        CWQModelUserMessage message;
        message.fromMap(map);
        QCOMPARE(message.beenRead == 1, read);
        // Never cleared by a later read.
        CWQModelUserMessage alreadyRead;
        alreadyRead.beenRead = 1;
        alreadyRead.fromMap(map);
        QCOMPARE(alreadyRead.beenRead, quint8(1));
    }

    void outgoingHeader()
    {
        FakeDirectory directory;
        CWQPlatformDirectory::install(&directory);
        // The caller owns the returned record, so the unique_ptr frees it.
        std::unique_ptr<CWQModelUserMessage> personal(
            CWQModelUserMessage::newOutgoingMessage("200@cur.dom", WQ::WQDILAOG_TYPE_PERSONAL));
        QCOMPARE(personal->messageType, int(WQ::MESSAGE_TYPE_KELVOR));
        QCOMPARE(personal->sendingState, qint8(WQ::MESSAGE_SEND_STATE_SENDING));
        QCOMPARE(personal->direction, 1);
        QCOMPARE(personal->sender, QString("100@cur.dom"));
        QCOMPARE(personal->recordDomain, QString("cur.dom"));
        QCOMPARE(personal->groupId, qint64(0));
        QCOMPARE(personal->clientRecordId.size(), 36);
        QVERIFY(qAbs(personal->sendTime - QDateTime::currentMSecsSinceEpoch()) < 60000);

        // Forwarding keeps the content, drops the original's server id.
        CWQModelUserMessage forwarded;
        forwarded.message = "body";
        forwarded.contentType = 2;
        forwarded.serverId = 55;
        forwarded.clientRecordId = "old";
        // The domain must follow the group's dialog id, giving grp.dom, and not the current
        // platform, which would give cur.dom. The group number 7 comes from the same string.
        CWQModelUserMessage::setOutgoingHeader(&forwarded, WQ::WQDILAOG_TYPE_CONVGROUP, "Qun-7@grp.dom");
        QCOMPARE(forwarded.messageType, int(WQ::MESSAGE_TYPE_GROUP));
        QCOMPARE(forwarded.groupId, qint64(7));
        QCOMPARE(forwarded.recordDomain, QString("grp.dom"));
        QCOMPARE(forwarded.message, QString("body"));
        QCOMPARE(forwarded.contentType, 2);
        QCOMPARE(forwarded.serverId, qint64(0));
        // A serverId of 0 means the id key is left out, not written as 0.
        QVERIFY(!forwarded.toMap().contains("id"));
        QVERIFY(forwarded.clientRecordId != "old");
        // Ends the directory's use while the local object still exists, and sets up the next case,
        // where no platform can supply a sender.
        CWQPlatformDirectory::install(nullptr);

        CWQModelUserMessage noPlatform;
        CWQModelUserMessage::setOutgoingHeader(&noPlatform, WQ::WQDILAOG_TYPE_PERSONAL, "1");
        QVERIFY(noPlatform.sender.isEmpty());
        // A null record must be tolerated; the check is simply that the call returns.
        CWQModelUserMessage::setOutgoingHeader(nullptr, 0, "x");
    }

    void syncCommand_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<bool>("holdsMessage");
        // Action 1 must end without a message even though the map carries one, while action 2 must
        // create one even when the map has none.
        QTest::newRow("delete with message") << 1 << true << false;
        QTest::newRow("update without message") << 2 << false << true;
        QTest::newRow("add") << 0 << true << true;
    }
    void syncCommand()
    {
        QFETCH(int, action);
        QFETCH(bool, withMessage);
        QFETCH(bool, holdsMessage);
        QVariantMap map { { "action", action }, { "serverRecId", qint64(5) }, { "clientRecID", qint64(6) } };
        if (withMessage)
            map.insert("userMessage", QVariantMap { { "message", base64("hi") }, { "dialogId", "d" } });
        CKLModelSyncUserMessageCmd cmd;
        cmd.fromMap(map);
        cmd.fromMap(map); // a second read replaces the message, it does not leak or keep a stale one
        QCOMPARE(cmd.userMessage != nullptr, holdsMessage);
        if (holdsMessage && withMessage)
            QCOMPARE(cmd.userMessage->message, QString("hi"));
        if (holdsMessage && !withMessage) {
            // Read from an empty map: every key missing, so every number is 0.
            QCOMPARE(cmd.userMessage->messageType, 0);
            QCOMPARE(cmd.userMessage->direction, 0);
            QVERIFY(cmd.userMessage->message.isEmpty());
        }
        CKLModelSyncUserMessageCmd back;
        // Compares two toMap results instead of the input map, because the input may lack keys
        // that toMap writes, or carry a message that action 1 drops.
        back.fromMap(cmd.toMap());
        QCOMPARE(back.toMap(), cmd.toMap());
    }

    void travelsByValue()
    {
        CWQRecordMetaTypes::registerAll();
        // Looks types up by name, as Qt does for queued signal arguments. A class and a pointer to
        // it are separate types, so each needs its own registration.
        for (const char* name :
            { "CWQVariantRef", "CWQUserDialog", "CWQModelNoticeEntity", "CWQModelNoticeMember",
                "CKLModelConvGroup", "CWQModelCard", "CKLModelOrgMember", "CWQModelUserMessage",
                "CWQModelUserMessage*", "CWQModelNoticDetail*", "CWQModelMicroCard*" })
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        CWQModelUserMessage message;
        message.message = "m";
        // Set directly on the record, so its arrival shows that the copy held by the QVariant
        // includes the extra values.
        message.extraValues.insert("fav", 1);
        const QVariant carried = QVariant::fromValue(message);
        QCOMPARE(carried.value<CWQModelUserMessage>().extraValues.value("fav").toInt(), 1);
    }
};

VK_TEST_MAIN(TestUserMessage)
#include "tst_usermessage.moc"
