/*
 * Holds the WQ and WQNR enums to fixed names and numbers by asking Qt's meta-object, not the C++
 * constants, so a renamed, renumbered or unregistered entry fails here. The table tests look up
 * one enum by owner and name, then translate a key to its value or check that a value has no key.
 * Two further tests walk a whole enum: one for gaps and shared codes among the notifications, the
 * other for overlapping button bits.
 */
#include "core/WQ.h"
#include "core/WQNR.h"
#include "support/VkTest.h"

#include <QMetaEnum>

// Names and values are stored and sent as numbers: the meta-object must map
// exactly the agreed names to exactly the agreed values.
class TestWQ : public QObject {
    Q_OBJECT

    static QMetaEnum metaEnum(const QString& owner, const QByteArray& enumName)
    {
        // Owners other than "WQNR" are looked up in WQ. An unknown enum name gives index -1 and so
        // an invalid QMetaEnum, which the caller has to check with isValid().
        const QMetaObject& mo
            = owner == QLatin1String("WQNR") ? WQNR::staticMetaObject : WQ::staticMetaObject;
        return mo.enumerator(mo.indexOfEnumerator(enumName.constData()));
    }

private slots:
    // Keys are matched letter by letter, so odd spellings such as DILAOG, PRIVATY or MOTIFY are
    // part of what is fixed here and must stay as they are.
    void valuesByName_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QByteArray>("enumName");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("value");
        // The largest value a signed 32-bit int can hold, so it just fits the int column.
        QTest::newRow("qr org id") << "WQ" << QByteArray("WQSEPID") << QByteArray("WQORGID_QRCODE")
                                   << 2147483647;
        QTest::newRow("cloud org id")
            << "WQ" << QByteArray("WQSEPID") << QByteArray("WQORGID_VOKARA_CLOUD") << 1000000000;
        QTest::newRow("logining") << "WQ" << QByteArray("WQUserStatus") << QByteArray("WQUserLogining") << 1;
        QTest::newRow("minusmax") << "WQ" << QByteArray("DialogType") << QByteArray("WQDILAOG_TYPE_MINUSMAX")
                                  << -12;
        // Two names for -12 in one enum. Looking up by name finds both, but looking up by value
        // can give only one of them.
        QTest::newRow("checkin shares it")
            << "WQ" << QByteArray("DialogType") << QByteArray("WQDILAOG_TYPE_CHECKIN") << -12;
        QTest::newRow("personal") << "WQ" << QByteArray("DialogType") << QByteArray("WQDILAOG_TYPE_PERSONAL")
                                  << 2;
        QTest::newRow("draft") << "WQ" << QByteArray("MessageSendState")
                               << QByteArray("MESSAGE_SEND_STATE_DRAFT") << -1;
        QTest::newRow("voip success is a message")
            << "WQ" << QByteArray("MessageCategory") << QByteArray("MESSAGE_CATEGORY_VOIP_SUCCESS") << 0;
        QTest::newRow("public msg") << "WQ" << QByteArray("MessageContentType")
                                    << QByteArray("MESSAGE_CONTENTTYPE_PUBLICMSG") << 27;
        QTest::newRow("privaty") << "WQ" << QByteArray("GroupPrivacyFlag")
                                 << QByteArray("GROUP_PRIVACY_PRIVATY") << 1;
        QTest::newRow("audio module")
            << "WQ" << QByteArray("MODULE_TYPE") << QByteArray("WQMODULE_ID_AUDIOCON") << 15;
        QTest::newRow("member default")
            << "WQ" << QByteArray("GROUPMEMBERSEQUENCE") << QByteArray("GROUPMEMBER_DEFAULT") << 99999999;
        // 4194304 is 0x400000, a single bit; the last test relies on the buttons being combined as
        // bits.
        QTest::newRow("cancel button")
            << "WQ" << QByteArray("STANDARDBUTTON") << QByteArray("STANDARDBUTTON_CANCEL") << 4194304;
        QTest::newRow("fit visible") << "WQ" << QByteArray("DOCZOOMMODE")
                                     << QByteArray("DOCZOOMMODE_FITVISIBLE") << -4;
        QTest::newRow("http proxy") << "WQ" << QByteArray("ProxyType") << QByteArray("HttpProxy") << 3;
        QTest::newRow("offline") << "WQ" << QByteArray("PTCLSTATECODE") << QByteArray("PTCLSTATECODE_OFFLINE")
                                 << -12;
        QTest::newRow("tray") << "WQNR" << QByteArray("NOTIFY_TYPE") << QByteArray("NOTIFY_TRAYICON_ACTIVED")
                              << 1;
        QTest::newRow("mixed case") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                    << QByteArray("NOTIFY_REFRESH_RESP_IsMobileRegistered") << 1013;
        QTest::newRow("authority") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                   << QByteArray("NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY") << 3020;
        QTest::newRow("lib min") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                 << QByteArray("NOTIFY_REFRESH_LIBBASE_MININDEX") << 10001;
        // The first library code repeats the lower limit, which is the one shared value that
        // notifyCodesAreComplete() allows.
        QTest::newRow("lib skey shares it")
            << "WQNR" << QByteArray("NOTIFY_TYPE") << QByteArray("NOTIFY_REFRESH_LIBBASE_GETSKEY") << 10001;
        QTest::newRow("lib max") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                 << QByteArray("NOTIFY_REFRESH_LIBBASE_MAXINDEX") << 10011;
        QTest::newRow("subscription") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                      << QByteArray("MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION") << 11012;
        QTest::newRow("work bench") << "WQNR" << QByteArray("NOTIFY_TYPE")
                                    << QByteArray("NOTIFY_WORKBENCK_APPLIST_GET") << 15001;
    }

    void valuesByName()
    {
        QFETCH(QString, owner);
        QFETCH(QByteArray, enumName);
        QFETCH(QByteArray, key);
        QFETCH(int, value);
        const QMetaEnum me = metaEnum(owner, enumName);
        QVERIFY2(me.isValid(), enumName.constData());
        bool ok = false;
        // An unknown key also gives -1, the very value the draft row expects, so only the ok flag
        // can tell a real match from a missing name.
        QCOMPARE(me.keyToValue(key.constData(), &ok), value);
        QVERIFY(ok);
    }

    // Numbers that must stay unused: giving one of them a name would make this test fail.
    void missingValuesHaveNoName_data()
    {
        QTest::addColumn<QByteArray>("enumName");
        QTest::addColumn<int>("value");
        QTest::newRow("dialog -1") << QByteArray("DialogType") << -1;
        QTest::newRow("content 6") << QByteArray("MessageContentType") << 6;
        QTest::newRow("content 26") << QByteArray("MessageContentType") << 26;
        QTest::newRow("category 15") << QByteArray("MessageCategory") << 15;
    }

    void missingValuesHaveNoName()
    {
        QFETCH(QByteArray, enumName);
        QFETCH(int, value);
        // valueToKey() returns a null pointer when no key has the value.
        QVERIFY(!metaEnum(QStringLiteral("WQ"), enumName).valueToKey(value));
    }

    void notifyCodesAreComplete()
    {
        const QMetaEnum me = metaEnum(QStringLiteral("WQNR"), "NOTIFY_TYPE");
        // The service's 181, the notice that a send still waits for its answer, and the secret
        // store's answer for a remembered password.
        QCOMPARE(me.keyCount(), 183);
        // Inside a block the codes run upward by one; only the library's first two share one.
        int shared = 0;
        // Compares neighbours in the order they are declared, so it starts at the second key.
        for (int i = 1; i < me.keyCount(); ++i) {
            // A step other than 0 or 1 is accepted only where a new block begins, at a code whose
            // remainder by 1000 is 0 or 1. A jump to 10001 passes with remainder 1, while going
            // from 10003 to 10005 leaves 5 and fails, naming the key.
            const int step = me.value(i) - me.value(i - 1);
            if (step == 0)
                ++shared;
            else
                QVERIFY2(step == 1 || me.value(i) % 1000 <= 1, me.key(i));
        }
        QCOMPARE(shared, 1);
    }

    void okNotCloseSharesNoBit()
    {
        const QMetaEnum me = metaEnum(QStringLiteral("WQ"), "STANDARDBUTTON");
        for (int i = 0; i < me.keyCount(); ++i) {
            // The button is left out by name because it would overlap with itself. A second name
            // for the same value would not be skipped and would fail the check.
            if (qstrcmp(me.key(i), "STANDARDBUTTON_OKNOTCLOSE") != 0)
                QCOMPARE(me.value(i) & WQ::STANDARDBUTTON_OKNOTCLOSE, 0);
        }
    }
};

VK_TEST_MAIN(TestWQ)
#include "tst_wq.moc"
