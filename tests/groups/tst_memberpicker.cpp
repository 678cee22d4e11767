// The member picker's counting against the capacity the server grants, its automatic group
// name, and the replies it takes: the capacity of its own mode and group only, a person
// chosen twice counted once, no authority closing it.
#include "GroupsTestSupport.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "records/CKLModelOrg.h"
#include "records/ContactRecords.h"
#include "support/VkTest.h"

#include <QLabel>
#include <QPushButton>

using GroupsTest::ScriptedServices;

namespace {

CKLModelOrgMember person(int n)
{
    CKLModelOrgMember member;
    member.userUniId = QStringLiteral("%1@local.vokara").arg(n);
    member.name = QStringLiteral("P%1").arg(n);
    return member;
}

void grant(const QString& dialogId, const QString& item, int value)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(1, WQNR::NOTIFT_REFRESH_QUERT_MEMBERORGAUTHORITY, 0,
        QString(),
        { { QStringLiteral("dialogId"), dialogId },
            { QStringLiteral("authorityItems"),
                QVariantList { QVariantMap { { QStringLiteral("itemName"), item },
                    { QStringLiteral("itemValue"), QString::number(value) } } } } });
}

QVariantList named(const QStringList& names)
{
    QVariantList rows;
    for (const QString& name : names)
        rows.append(QVariantMap { { QStringLiteral("name"), name } });
    return rows;
}

} // namespace

class TestMemberPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        CWQGroupServices::install(&m_services);
    }

    void cleanupTestCase() { CWQGroupServices::install(nullptr); }

    void init()
    {
        m_picker = std::make_unique<CWQConvGroupCreateDialog>(QStringList(), QString(), QVariantMap());
        m_services.boxes.clear();
    }

    void automaticName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::newRow("two") << QStringList { "Anna", "Wei" } << "Anna,Wei";
        QTest::newRow("one") << QStringList { "Anna" } << "Anna";
        QTest::newRow("capped at 30")
            << QStringList { QString(20, 'a'), QString(20, 'b') } << QString(20, 'a') + "," + QString(9, 'b');
        QTest::newRow("29 takes no separator")
            << QStringList { QString(29, 'a'), "b" } << QString(29, 'a') + "b";
    }

    void automaticName()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QCOMPARE(CWQConvGroupCreateDialog::automaticName(named(names), QStringLiteral(",")), name);
    }

    void capacityIsInclusive_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("at the capacity") << 2 << 3 << true;
        QTest::newRow("over it") << 2 << 4 << false;
        QTest::newRow("only present people") << 2 << 0 << false;
    }

    void capacityIsInclusive()
    {
        QFETCH(int, existing);
        QFETCH(int, chosen);
        QFETCH(bool, enabled);
        m_picker->init(2, {}, QStringLiteral("Qun-7@local.vokara"), {});
        m_picker->existingCount = existing;
        grant(QStringLiteral("Qun-7@local.vokara"), QStringLiteral("qunChatCapacity"), 5);
        QCOMPARE(m_picker->capacity(), 5);
        for (int i = 0; i < chosen; ++i)
            m_picker->addSelecterOrgMember(person(i), false);
        m_picker->updateSelectedCount();
        QCOMPARE(m_picker->confirmButton()->isEnabled(), enabled);
        QCOMPARE(m_picker->countLabel()->text(),
            QStringLiteral("max member count:5,  already count:") + QString::number(existing + chosen));
    }

    void theCapacityOfAnotherGroupOrModeIsNotTaken()
    {
        m_picker->init(2, {}, QStringLiteral("Qun-7@local.vokara"), {});
        grant(QStringLiteral("Qun-8@local.vokara"), QStringLiteral("qunChatCapacity"), 3);
        QCOMPARE(m_picker->capacity(), 150);
        grant(QStringLiteral("Qun-7@local.vokara"), QStringLiteral("audioConCapacity"), 3);
        QCOMPARE(m_picker->capacity(), 150);
        m_picker->init(5, {}, QString(), {});
        grant(QString(), QStringLiteral("audioConCapacity"), 8);
        QCOMPARE(m_picker->capacity(), 8);
    }

    void aPersonChosenTwiceCountsOnce()
    {
        m_picker->init(1, {}, QString(), {});
        m_picker->addSelecterOrgMember(person(1), false);
        m_picker->addSelecterOrgMember(person(1), false);
        CWQModelContact contact;
        contact.userUniId = person(1).userUniId;
        m_picker->addSelecterContact(contact, false);
        m_picker->addSelecterOrgMember(person(2), true); // already present
        m_picker->updateSelectedCount();
        QCOMPARE(m_picker->chosenModel()->rowCount(), 4);
        QCOMPARE(m_picker->chosenPersonCount(), 1);
    }

    void noAuthorityClosesThePicker()
    {
        m_picker.reset();
        auto* picker = new CWQConvGroupCreateDialog(QStringList(), QString(), QVariantMap());
        picker->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CWQConvGroupCreateDialog> alive(picker);
        picker->init(1, {}, QString(), {});
        picker->show();
        grant(QString(), QStringLiteral("qunChatCapacity"), 0);
        QCOMPARE(m_services.boxes.size(), 1);
        QCOMPARE(m_services.boxes.first().text, QStringLiteral("No authority"));
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 60000);
    }

    void theCloseQuestionFollowsTheMode()
    {
        m_picker->init(5, {}, QString(), {});
        m_services.answers = { 0 };
        m_picker->show();
        m_picker->onBtnCloseClicked();
        QCOMPARE(m_services.boxes.last().text, QStringLiteral("Are you sure to cancel creating conference?"));
        QVERIFY(m_picker->isVisible());
    }

private:
    ScriptedServices m_services;
    std::unique_ptr<CWQConvGroupCreateDialog> m_picker;
};

VK_TEST_MAIN(TestMemberPicker)
#include "tst_memberpicker.moc"
