// Sync watermarks: loaded from the settings table, saved by their rules, kept across sign-ins.
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQSettings.h"
#include "store/CWQSettingsDB.h"
#include "support/VkTest.h"

#include "../store/StoreTestDb.h"

namespace {

// Each CWQSettings object and each direct CWQSettingsDB call below uses this id, so a row put in
// by hand is the one load() reads.
const quint64 kPlat = 3131;

using Save = void (CWQSettings::*)(qint64);
using Read = qint64 (CWQSettings::*)() const;

// Ties a settings key to the pair of member functions that save and read it, so one loop or row
// index can drive any watermark through (settings.*w.save)(value).
struct Watermark {
    const char* key;
    Save save;
    Read read;
};

// The order matters: names and rules in saveRules_data are matched to this table by index, and
// saveRules expects the MessagesSynced flag from index 0. A new entry also needs a name, a rule
// and a higher loop bound there.
const Watermark kWatermarks[] = {
    { "syncMsgTime", &CWQSettings::saveSyncMsgTime, &CWQSettings::syncUserMsgTime },
    { "syncTopDlgTime", &CWQSettings::saveSyncTopDlgTime, &CWQSettings::syncTopDlgTime },
    { "syncConverGroupTime", &CWQSettings::saveSyncConverGroupTime, &CWQSettings::syncConverGroupTime },
    { "syncOrgTime", &CWQSettings::saveSyncOrgTime, &CWQSettings::syncOrgTime },
    { "InvitationLastReadedTime", &CWQSettings::saveInvitationLastReadedTime,
        &CWQSettings::invitationLastReadedTime },
    { "syncContactTime", &CWQSettings::saveSyncContactTime, &CWQSettings::syncContactTime },
    { "syncContactInvitationTime", &CWQSettings::saveSyncContactInvitationTime,
        &CWQSettings::syncContactInvitationTime },
    { "syncNoticeTime", &CWQSettings::saveSyncNoticeTime, &CWQSettings::syncNoticeTime },
};

} // namespace

class TestWatermarks : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test starts on a database object of its own, and the settings table has to be in
        // place before a test calls setValue or load().
        m_db = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_db->ok());
        CWQSettingsDB().checkTable(kPlat);
    }
    void cleanup() { m_db.reset(); }

    void newDatabaseLoadsZeros()
    {
        CWQSettings settings(kPlat);
        settings.load();
        for (const Watermark& w : kWatermarks)
            QCOMPARE((settings.*w.read)(), qint64(0));
        QCOMPARE(settings.syncDialogBeenReadTime(), qint64(0));
        QCOMPARE(settings.flags(), 0);
    }

    // Each value v against a stored 100: Differs stores every other positive value,
    // Positive every positive one, Greater only larger ones; nothing at or below 0.
    void saveRules_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("stored");
        const char* names[]
            = { "msg", "topDlg", "group", "org", "invitationRead", "contact", "invitation", "notice" };
        // 0 Differs, 1 Positive, 2 Greater, per watermark above.
        const int rules[] = { 0, 1, 0, 1, 2, 2, 2, 2 };
        for (int i = 0; i < 8; ++i) {
            const int rule = rules[i];
            // newRow copies the name; the text must live until it has.
            auto row = [&](const char* what) { return QStringLiteral("%1 %2").arg(names[i], what).toUtf8(); };
            // Traced for three watermarks: group (rule 0) expects 200 and 50 to be stored, org
            // (rule 1) expects 200, 50 and 100, and contact (rule 2) expects 200 alone.
            QTest::newRow(row("larger")) << i << qint64(200) << true;
            QTest::newRow(row("smaller")) << i << qint64(50) << (rule != 2);
            QTest::newRow(row("equal")) << i << qint64(100) << (rule == 1);
            QTest::newRow(row("zero")) << i << qint64(0) << false;
            QTest::newRow(row("negative")) << i << qint64(-5) << false;
        }
    }
    void saveRules()
    {
        QFETCH(int, index);
        QFETCH(qint64, value);
        QFETCH(bool, stored);
        const Watermark& w = kWatermarks[index];
        CWQSettingsDB::setValue(kPlat, QLatin1String(w.key), QStringLiteral("100"));
        CWQSettings settings(kPlat);
        settings.load();
        // Proves that the 100 was loaded before the marker replaces it in the row. The object is
        // not loaded again, so the save is still judged against 100.
        QCOMPARE((settings.*w.read)(), qint64(100));
        // A marker in the row tells whether the save wrote it (an equal value written again).
        CWQSettingsDB::setValue(kPlat, QLatin1String(w.key), QStringLiteral("marker"));
        (settings.*w.save)(value);
        const QString row = CWQSettingsDB::getValue(kPlat, QLatin1String(w.key));
        QCOMPARE(row, stored ? QString::number(value) : QStringLiteral("marker"));
        QCOMPARE((settings.*w.read)(), stored ? value : qint64(100));
        // An equal value for the message watermark is not stored, so it must not raise the flag
        // either.
        QCOMPARE(settings.hasFlag(CWQSettings::MessagesSynced), stored && index == 0);
    }

    void savedValuesComeBackAfterShutdown()
    {
        {
            CWQSettings settings(kPlat);
            settings.load();
            qint64 value = 1000;
            // Saves 1001 to 1008 in table order. The values all differ, so two watermarks sharing
            // or swapping a key would show up when they are read back.
            for (const Watermark& w : kWatermarks)
                (settings.*w.save)(++value);
            settings.setFlag(CWQSettings::GroupsSynced);
            settings.clearFlags();
            QCOMPARE(settings.flags(), 0);
        }
        // A second object, loaded after the first has gone out of scope, has to return the same
        // sequence, so the count restarts at 1000.
        CWQSettings again(kPlat);
        again.load();
        qint64 value = 1000;
        for (const Watermark& w : kWatermarks)
            QCOMPARE((again.*w.read)(), ++value);
        QCOMPARE(again.flags(), 0);
    }

    void withoutDatabaseTheFieldsStillMove()
    {
        // The database goes before the settings object is made, so load() and the save both run
        // without it. The 7 passes the Greater rule against the initial 0, and the later reset in
        // cleanup() does nothing to an empty pointer.
        m_db.reset();
        CWQSettings settings(kPlat);
        settings.load();
        settings.saveSyncNoticeTime(7);
        QCOMPARE(settings.syncNoticeTime(), qint64(7));
    }

private:
    std::unique_ptr<StoreTestDb> m_db;
};

VK_TEST_MAIN(TestWatermarks)
#include "tst_watermarks.moc"
