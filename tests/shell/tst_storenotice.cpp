// What the user is told about the conversation store after sign-in and when received messages
// could not be kept: what happened, where the old file is, each thing once, and the full-disk
// warning only once a session.
#include "modules/CWQDatabaseStatus.h"
#include "modules/CWQDatabaseStatusText.h"
#include "shell/CWQStartup.h"
#include "shell/CWQStoreNotice.h"
#include "support/VkTest.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QVariantMap status(CWQDatabaseStatus::Code code, CWQDatabaseStatus::Reason reason, const QString& aside)
{
    CWQDatabaseStatus s;
    s.code = code;
    s.reason = reason;
    s.asidePath = aside;
    s.text = CWQDatabaseStatusText::sentence(s, QStringLiteral("/data/1_2_x_2.vk"));
    return s.toMap();
}

} // namespace

class TestStoreNotice : public QObject {
    Q_OBJECT

private slots:
    void afterLoad_data()
    {
        QTest::addColumn<QVariantMap>("load");
        QTest::addColumn<QStringList>("says");
        const QString aside = QStringLiteral("/data/1_2_x_2.vk.20261217-063000");
        using S = CWQDatabaseStatus;
        const QString again = QStringLiteral("synchronised again");
        const QString kept = aside;
        const QString full = QStringLiteral("nothing new can be kept");
        QTest::newRow("opened") << status(S::Opened, S::NoReason, QString()) << QStringList();
        QTest::newRow("created") << status(S::Created, S::NoReason, QString()) << QStringList();
        QTest::newRow("damaged first page") << status(S::MovedAside, S::NotADatabase, aside)
                                            << QStringList { "damaged at its start", kept, again };
        QTest::newRow("wrong key") << status(S::MovedAside, S::WrongKey, aside)
                                   << QStringList { "key", kept, again };
        QTest::newRow("failed its check")
            << status(S::MovedAside, S::Damaged, aside) << QStringList { "is damaged", kept, again };
        QTest::newRow("too old") << status(S::MovedAside, S::TooOld, aside)
                                 << QStringList { "too old", kept, again };
        QTest::newRow("upgrade failed")
            << status(S::MovedAside, S::UpgradeFailed, aside) << QStringList { "upgraded", kept, again };
        QTest::newRow("no database at all")
            << status(S::Failed, S::NoReason, QString()) << QStringList { "could not be opened", full };
        QTest::newRow("failed, the old file kept")
            << status(S::Failed, S::NoReason, aside) << QStringList { "could not be opened", kept, full };
        QTest::newRow("a data folder that cannot be written") << status(S::Failed, S::FolderNotWritable,
            QString()) << QStringList { "/data cannot be written", "stays as it was", full };
    }
    void afterLoad()
    {
        QFETCH(QVariantMap, load);
        QFETCH(QStringList, says);
        QTemporaryDir data;
        CWQStoreNotice notice;
        const QString text = notice.afterLoad(7, load, data.path());
        if (says.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        for (const QString& part : says)
            QVERIFY2(text.contains(part), qPrintable(text));
        // Each thing once: the kept file, the synchronisation and that nothing can be kept are
        // named a single time.
        QVERIFY2(text.count(QStringLiteral(".vk.")) <= 1, qPrintable(text));
        QVERIFY2(text.count(QStringLiteral("synchronised")) <= 1, qPrintable(text));
        QVERIFY2(text.count(QStringLiteral("nothing new can be kept")) <= 1, qPrintable(text));
        // Told once for the platform.
        QCOMPARE(notice.afterLoad(7, load, data.path()), QString());
    }

    // The full-disk warning is given once, whether the sign-in or a refused message told it first.
    void cannotKeepIsToldOnce()
    {
        QTemporaryDir data;
        CWQStoreNotice first;
        QCOMPARE(first.afterNotStored(), CWQStoreNotice::cannotKeepText());
        QCOMPARE(first.afterNotStored(), QString());
        CWQStoreNotice second;
        const QString load = second.afterLoad(
            3, status(CWQDatabaseStatus::Failed, CWQDatabaseStatus::NoReason, QString()), data.path());
        QVERIFY(load.contains(CWQStoreNotice::cannotKeepText()));
        QCOMPARE(second.afterNotStored(), QString());
        // Without a status in the map (the platform switch sends none) nothing is told.
        QCOMPARE(second.afterLoad(4, QVariantMap(), data.path()), QString());
        QVERIFY(!CWQStoreNotice::cannotKeep(data.path()));
    }

    // Under the Chinese catalogue every case reads in Chinese but for the names it gives (last:
    // the catalogues stay installed).
    void chineseTexts()
    {
        CWQStartup::installTranslators(this);
        using S = CWQDatabaseStatus;
        const QString aside = QStringLiteral("/data/1_2_x_2.vk.20261217-063000");
        const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
        for (const S::Reason reason : { S::NoReason, S::WrongKey, S::TooOld, S::UpgradeFailed, S::Asked,
                 S::NotADatabase, S::Damaged }) {
            for (const QString& kept : { aside, QString() }) {
                QTemporaryDir data;
                CWQStoreNotice notice;
                const S::Code code = kept.isEmpty() ? S::Failed : S::MovedAside;
                QString text = notice.afterLoad(1, status(code, reason, kept), data.path());
                text.remove(aside);
                QVERIFY2(!text.isEmpty() && !text.contains(english), qPrintable(text));
            }
        }
        QTemporaryDir data;
        QString text
            = CWQStoreNotice().afterLoad(2, status(S::Failed, S::FolderNotWritable, QString()), data.path());
        text.remove(QStringLiteral("/data"));
        QVERIFY2(!text.isEmpty() && !text.contains(english), qPrintable(text));
    }
};

VK_TEST_MAIN(TestStoreNotice)
#include "tst_storenotice.moc"
