/*
 * Reads variant maps into conversation records and compares what the records write back. In the
 * data-driven part each row names a record kind, and the test slot picks the matching type and
 * sends the map through fromMap and then toMap. The other tests fill a record by hand to pin down
 * what fromMap resets, keeps or ignores, and which number ranges survive toMap. Every test builds
 * its own records, so no state passes from one to the next.
 */
#include "core/WQ.h"
#include "records/ConversationRecords.h"
#include "support/VkTest.h"

namespace {
// Map -> record -> map: every key the reader knows comes back with its value.
template <class Record> QVariantMap roundTrip(const QVariantMap& map)
{
    // A new record for each call, so a value in the result comes from the map or from the record's
    // own defaults.
    Record record;
    record.fromMap(map);
    return record.toMap();
}
}

class TestConversationRecords : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariantMap>("map");
        // 1 << 40 has no bits set in its low 32, so a topTime narrowed to int would come back as
        // 0.
        QTest::newRow("user dialog") << "dialog"
                                     << QVariantMap { { "recordDomain", "d" }, { "dialogType", 2 },
                                            { "topTime", qint64(1) << 40 }, { "topFlag", 1 },
                                            { "name", QString::fromUtf8("名字") }, { "dialogId", "u1@d" },
                                            { "photoResId", "p" } };
        QTest::newRow("top command") << "top"
                                     << QVariantMap { { "action", 3 }, { "serverRecId", qint64(-5) },
                                            { "userDialog",
                                                QVariantMap { { "recordDomain", "d" }, { "dialogType", 0 },
                                                    { "topTime", qint64(9) }, { "topFlag", 0 },
                                                    { "name", "g" }, { "dialogId", "Qun-1@d" },
                                                    { "photoResId", "" } } } };
        QTest::newRow("read mark") << "read"
                                   << QVariantMap { { "dialogId", "x" },
                                          { "lastReadMessageId", qint64(1) << 50 } };
        // ~quint64(0) is 18446744073709551615, beyond the signed 64-bit range, while id and status
        // are negative, so signed and unsigned fields are both tried.
        QTest::newRow("public account")
            << "spokes"
            << QVariantMap { { "id", qint64(-2) }, { "userUniId", "u" }, { "orgId", ~quint64(0) },
                   { "loginName", "l" }, { "name", "n" }, { "photoResId", "p" }, { "type", 4 },
                   { "description", "<b>" }, { "canBeSearched", 1 }, { "isSubscribed", 1 },
                   { "status", -1 } };
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QVariantMap, map);
        QVariantMap back;
        // The leading :: is needed because the slot of the same name hides the template inside the
        // class.
        if (kind == "dialog")
            back = ::roundTrip<CWQUserDialog>(map);
        else if (kind == "top")
            back = ::roundTrip<CWQModelSynchTopChatItemCmd>(map);
        else if (kind == "read")
            back = ::roundTrip<CWQModelChatBeenReadInfo>(map);
        else
            back = ::roundTrip<CWQModelSpokesperson>(map);
        QCOMPARE(back, map);
    }

    void missingKeysResetButKeepDomain()
    {
        CWQModelSynchTopChatItemCmd cmd;
        cmd.userDialog.recordDomain = "keep";
        cmd.userDialog.name = "old";
        cmd.userDialog.topFlag = 1;
        cmd.action = 2;
        // An empty map still resets the nested dialog's name and topFlag, but its recordDomain
        // stays because the map brings no new one.
        cmd.fromMap({});
        QCOMPARE(cmd.action, 0);
        QVERIFY(cmd.userDialog.name.isEmpty());
        QCOMPARE(cmd.userDialog.topFlag, 0);
        QCOMPARE(cmd.userDialog.recordDomain, QString("keep"));
    }

    void chatItemFlagsAreSigned()
    {
        CWQModelChatItem item;
        QCOMPARE(int(item.isStored), 1);
        QCOMPARE(int(item.hasNoticeReply), 0);
        item.shouldShowDraft = -1;
        item.sendingState = WQ::MESSAGE_SEND_STATE_FAILED;
        item.dialogType = WQ::WQDILAOG_TYPE_NOTICE;
        // 200 is above 127, so a signed 8-bit field would give back -56. The 4000000000 below
        // likewise exceeds a signed 32-bit int.
        item.contentType = 200;
        item.unReadCount = 4000000000u;
        const QVariantMap map = item.toMap();
        QCOMPARE(map.value("shouldShowDraft").toInt(), -1);
        QCOMPARE(map.value("forbidSmsDown").toInt(), 0);
        QCOMPARE(map.value("sendingState").toInt(), -2);
        QCOMPARE(map.value("dialogType").toInt(), -3);
        QCOMPARE(map.value("contentType").toInt(), 200);
        QCOMPARE(map.value("unReadCount").toUInt(), 4000000000u);
        // Five fields were set by hand, yet the map holds 21 keys: untouched fields are written
        // too.
        QCOMPARE(map.size(), 21);
    }

    void chatItemReadsOnlyItsDomain()
    {
        CWQModelChatItem item;
        item.name = "kept";
        item.unReadCount = 3;
        // Only recordDomain is taken from this map; name and unReadCount keep the values set
        // before the read.
        item.fromMap({ { "recordDomain", "d" }, { "name", "other" }, { "unReadCount", 9 } });
        QCOMPARE(item.name, QString("kept"));
        QCOMPARE(item.unReadCount, 3u);
        QCOMPARE(item.recordDomain, QString("d"));
    }
};

VK_TEST_MAIN(TestConversationRecords)
#include "tst_conversationrecords.moc"
