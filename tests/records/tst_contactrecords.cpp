/*
 * Checks contacts, contact invitations and micro cards: which map keys feed which fields, which
 * keys are written back, and which fields survive a read that lacks them. Several rules are not
 * symmetrical, so the tests set fields beforehand and look at them after fromMap. An invitation
 * stores its structured conversations as JSON text, and a micro card can also be filled from a
 * group member. The last test covers contacts shared through counted handles.
 */
#include "records/CKLModelConvGroup.h"
#include "records/ContactRecords.h"
#include "support/VkTest.h"

class TestContactRecords : public QObject {
    Q_OBJECT
private slots:
    void contactRoundTrip()
    {
        // Some keys differ from their fields: orgMemberId fills memberId, contactUserId fills
        // userId and contactUniId fills userUniId. The id is 1 shifted by 60 bits, so a cut to 32
        // bits would turn it into 0.
        const QVariantMap map { { "recordDomain", "d" }, { "id", quint64(1) << 60 }, { "sourceType", 2 },
            { "marked", 1 }, { "orgId", quint64(7) }, { "orgMemberId", quint64(8) },
            { "ownerUserId", quint64(9) }, { "mobile", "13800000000" }, { "contactUserId", quint64(10) },
            { "contactDomain", "cd" }, { "contactUniId", "10@cd" }, { "name", QString::fromUtf8("张三") },
            { "photoResId", "p" }, { "position", "pos" }, { "company", "co" }, { "branchPath", "a/b" },
            { "remarks", "r" }, { "createTime", quint64(11) }, { "modifyTime", quint64(12) },
            { "registered", 1 }, { "status", 3 } };
        CWQModelContact contact;
        contact.fromMap(map);
        QCOMPARE(contact.memberId, quint64(8));
        QCOMPARE(contact.userId, quint64(10));
        QCOMPARE(contact.userUniId, QString("10@cd"));
        QCOMPARE(contact.toMap(), map);
    }

    void emptyContactWritesOnlyAlwaysKeys()
    {
        CWQModelContact contact;
        // With sourceType at -1 the key is left out, and just the four keys below remain. keys()
        // is sorted, so the expected list has to be in alphabetical order.
        contact.sourceType = -1;
        QCOMPARE(contact.toMap().keys(), (QStringList { "contactUniId", "marked", "registered", "status" }));

        CWQModelContact full;
        full.recordDomain = "keep";
        full.name = "x";
        full.id = 5;
        full.namepy = "py";
        // The sparse map is not a partial update. The missing name and id are reset to empty and
        // 0, while recordDomain and namepy keep their values.
        full.fromMap(contact.toMap());
        QVERIFY(full.name.isEmpty());
        QCOMPARE(full.id, quint64(0));
        QCOMPARE(full.recordDomain, QString("keep"));
        QCOMPARE(full.namepy, QString("py"));
    }

    void invitationRoundTrip()
    {
        // The two conversation values arrive as a map and a list, and each must become compact
        // JSON text, for example {"text":"hi there"} without spaces around the colon. The plain
        // conversation key is ordinary text.
        QVariantMap map { { "id", quint64(1) }, { "userId", quint64(2) }, { "direction", 1u },
            { "inviterMobile", "m1" }, { "inviterName", "n1" }, { "inviterUserUniId", "u1" },
            { "inviterPhotoResId", "p1" }, { "inviterInfo", "i1" }, { "status", 2 },
            { "inviteeRegistered", 1 }, { "createTime", quint64(3) }, { "modifyTime", quint64(4) },
            { "acceptTime", quint64(5) }, { "modTimeByOpp", quint64(6) }, { "inviteeMobile", "m2" },
            { "inviteeName", "n2" }, { "inviteeUserUniId", "u2" }, { "inviteePhotoResId", "p2" },
            { "conversation", "c" }, { "conversationForInviter", QVariantMap { { "text", "hi there" } } },
            { "conversationForInvitee", QVariantList { 1, "two" } } };
        CWQModelContactInvitation invitation;
        invitation.fromMap(map);
        QCOMPARE(invitation.conversationForInviter, QString("{\"text\":\"hi there\"}"));
        QCOMPARE(invitation.conversationForInvitee, QString("[1,\"two\"]"));

        // Our own map carries the text; reading it back keeps it.
        CWQModelContactInvitation back;
        // The written map holds JSON text where the first input held a map and a list, so fromMap
        // has to accept both forms.
        back.fromMap(invitation.toMap());
        QCOMPARE(back.toMap(), invitation.toMap());
        QCOMPARE(back.conversationForInviter, invitation.conversationForInviter);
    }

    void invitationConversationKeptWhenAbsentOrInvalid_data()
    {
        // No row yields a JSON object or array. Even valid JSON is refused when it is a bare
        // scalar such as "x" in quotes.
        QTest::addColumn<QVariant>("value");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("number") << QVariant(5);
        QTest::newRow("not JSON") << QVariant("plain words");
        QTest::newRow("JSON scalar") << QVariant("\"x\"");
    }
    void invitationConversationKeptWhenAbsentOrInvalid()
    {
        QFETCH(QVariant, value);
        CWQModelContactInvitation invitation;
        // The earlier text must survive each row. This is the opposite of the card's careerList,
        // which is cleared by a missing or unsuitable value.
        invitation.conversationForInviter = "{\"a\":1}";
        QVariantMap map;
        if (value.isValid())
            map.insert("conversationForInviter", value);
        invitation.fromMap(map);
        QCOMPARE(invitation.conversationForInviter, QString("{\"a\":1}"));
    }

    void microCard_data()
    {
        // The input is a QVariant because the key may hold text or a number. The result is reduced
        // to 0 or 1, so 5 reads as 1.
        QTest::addColumn<QVariant>("registered");
        QTest::addColumn<int>("expected");
        QTest::newRow("text true") << QVariant("true") << 1;
        QTest::newRow("number 5") << QVariant(5) << 1;
        QTest::newRow("zero") << QVariant(0) << 0;
        QTest::newRow("missing") << QVariant() << 0;
    }
    void microCard()
    {
        QFETCH(QVariant, registered);
        QFETCH(int, expected);
        CWQModelMicroCard card;
        // A fresh card counts as registered, but a map without the key sets the field to 0, as the
        // missing row expects.
        QCOMPARE(card.registered, 1);
        card.recordDomain = "keep";
        // orgName is read into company. The recordDomain in the map must not replace the one
        // already on the card.
        QVariantMap map { { "userUniId", "u" }, { "orgName", "org" }, { "recordDomain", "other" },
            { "name", "n" } };
        if (registered.isValid())
            map.insert("registered", registered);
        card.fromMap(map);
        QCOMPARE(card.registered, expected);
        QCOMPARE(card.company, QString("org"));
        QCOMPARE(card.recordDomain, QString("keep"));
        // Of the fields filled above, just recordDomain is written, so toMap cannot be used to
        // copy a micro card.
        QCOMPARE(card.toMap(), (QVariantMap { { "recordDomain", "keep" } }));
    }

    void microCardFromGroupMember()
    {
        CKLModelConvGroupMember member;
        member.userUniId = "u";
        member.position = "p";
        member.branchPath = "b";
        member.company = "c";
        member.photoResId = "r";
        member.name = "n";
        member.registered = 0;
        // userId is set on the member to show that it is not carried over: the card still has 0
        // afterwards.
        member.userId = 99;
        CWQModelMicroCard card;
        card.mobile = "kept";
        card.hideActions = true;
        // registered is copied too, so the member's 0 replaces the card's initial 1. mobile and
        // hideActions are not touched.
        card.fillFromGroupMember(member);
        QCOMPARE(card.userUniId, QString("u"));
        QCOMPARE(card.company, QString("c"));
        QCOMPARE(card.registered, 0);
        QCOMPARE(card.mobile, QString("kept"));
        QCOMPARE(card.userId, quint64(0));
        QVERIFY(card.hideActions);
    }

    void contactSharedThroughHandles()
    {
        auto* contact = new CWQModelContact;
        contact->name = "shared";
        // The handle takes over the raw pointer, so the test must not delete the contact itself.
        QVariantList list { QVariant::fromValue(CWQVariantRef(contact)) };
        const CWQVariantRef taken = list.first().value<CWQVariantRef>();
        // Clearing the list drops its handle while taken still holds the contact. The count must
        // then be exactly 1: a higher value would mean a leaked reference, and the name shows that
        // the object is still alive.
        list.clear();
        QCOMPARE(taken.as<CWQModelContact>()->name, QString("shared"));
        QCOMPARE(taken.as<CWQModelContact>()->refCountValue(), 1);
    }
};

VK_TEST_MAIN(TestContactRecords)
#include "tst_contactrecords.moc"
