// The contacts tab end to end: made through the program's own install, over the demo
// organisation of the local server, signed in through the account module.
#include "ContactsTestRig.h"

#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactListModel.h"
#include "contacts/CWQContactListView.h"
#include "contacts/CWQNewContactTableviewEx.h"
#include "contacts/CWQOrgDepartmentWidget.h"
#include "contacts/CWQOrgNavWidget.h"
#include "contacts/CWQOrgRowWidgets.h"
#include "contacts/CWQOrgStructModel.h"
#include "contacts/CWQOrgSwitch.h"
#include "contacts/CWQSearchBox.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqOrg.h"
#include "protocol/packets/ContactPackets.h"
#include "records/ContactRecords.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQListWidget.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {

const quint64 kWang = 8101;
const quint64 kAnna = 8102;

QStringList memberNames(const CWQOrgStructModel* model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int cell = 0; cell < CWQOrgStructModel::kMembersPerRow; ++cell) {
            const QVariant entry = model->index(row, 0).data(CWQOrgStructModel::MemberRole0 + cell);
            if (entry.type() == QVariant::Map)
                names << entry.toMap().value(QStringLiteral("name")).toString();
        }
    return names;
}

QStringList departmentNames(const CWQOrgStructModel* model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant entry = model->index(row, 0).data(CWQOrgStructModel::DepartmentRole);
        if (entry.type() == QVariant::Map)
            names << entry.toMap().value(QStringLiteral("name")).toString();
    }
    return names;
}

// The breadcrumb's labels from the left, as "name:id": laid out right to left, the bar reads in
// the reverse of the order its labels were added.
QStringList crumbs(CWQOrgNavWidget* nav)
{
    QStringList result;
    QLayout* layout = nav->layout();
    for (int i = layout->count() - 1; i >= 0; --i) {
        auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget());
        if (label && !label->text().isEmpty())
            result << label->text() + QLatin1Char(':') + label->objectName();
    }
    return result;
}

int departmentRow(const CWQOrgStructModel* model, const QString& name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant entry = model->index(row, 0).data(CWQOrgStructModel::DepartmentRole);
        if (entry.type() == QVariant::Map && entry.toMap().value(QStringLiteral("name")).toString() == name)
            return row;
    }
    return -1;
}

// The message box on screen, if any.
CWQMessageBoxDialog* shownBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<CWQMessageBoxDialog*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

QMenu* shownMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Chooses the menu's first entry, as a click on it does.
void chooseFirst(QMenu* menu)
{
    const QPointer<QMenu> shown(menu);
    menu->actions().first()->trigger();
    if (shown)
        shown->close();
}

// Wang signed in with his contacts stored, and his tab on its contacts page.
bool openWangsContacts(ContactsTestRig& rig, CWQContactFormViewEx** tab)
{
    QString error;
    if (!rig.start(&error) || !rig.signIn(kWang, 1)
        || !rig.notices().wait(kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 60000))
        return false;
    *tab = rig.openTab();
    (*tab)->resize(900, 640);
    (*tab)->show();
    (*tab)->onContactSelected();
    return (*tab)->contactListView() != nullptr;
}

// Counts the requests the server receives, by command.
class SentRequests {
public:
    explicit SentRequests(CWQLocalServer* server)
    {
        QObject::connect(server, &CWQLocalServer::requestReceived, &m_context,
            [this](quint32 command) { ++m_counts[command]; });
    }
    int count(quint32 command) const { return m_counts.value(command); }
    // Requests arrive in the order sent: once a contact list query sent now has arrived, so has
    // every request sent before it.
    bool allArrived(quint64 account)
    {
        const int queried = count(PTCL_QUERY_CONTACT_LIST);
        CWQBuilder::instance()->module<CWQModuleReqContact>()->queryContactList(account);
        return VkTest::waitUntil([&] { return count(PTCL_QUERY_CONTACT_LIST) > queried; });
    }

private:
    QObject m_context;
    QHash<quint32, int> m_counts;
};

// Counts the contact search answers once the tab has them: the answering thread posts them to
// the tab first, then to this counter (a spy would hear them on that thread, before the tab).
class SearchAnswers {
public:
    SearchAnswers()
    {
        QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &m_context,
            [this](qulonglong, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& data) {
                if (type == WQNR::NOTIFY_REFRESH_DBANSYNC_GETCONTACTDATAS
                    && data.value(QStringLiteral("isSearch")).toBool())
                    ++count;
            });
    }
    int count = 0;

private:
    QObject m_context;
};

void saveShot(QWidget* widget, const QString& name)
{
    widget->grab().save(QDir::temp().filePath(name));
}

} // namespace

class TestContactsTab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void walksTheTreeAndBreadcrumb();
    void searchesMembers_data();
    void searchesMembers();
    void searchResultsOpenAtTheirFirstRow();
    void memberDoubleClickOpensChat();
    void contactListGroupsAndDeletes();
    void deleteMenuAndQuestionOutliveWhatTheyAsk_data();
    void deleteMenuAndQuestionOutliveWhatTheyAsk();
    void searchAnswersLeaveTheInvitationsAlone();
    void aSyncKeepsTheShownContact();
    void aSyncDuringASearchKeepsTheHighlightOnTheCard();
    void deletingTheLastContactKeepsTheContacts();
    void refusedInvitationReplyIsTold();
    void sendingAnInvitationLeavesTheReceivedOnesUnread_data();
    void sendingAnInvitationLeavesTheReceivedOnesUnread();
    void loadingStopsWhenTheUserMovesOnFirst();
    void switchesOrganisation();
};

void TestContactsTab::initTestCase()
{
    // The program's look, so the screenshots show what a user sees.
    CWQStartup::initResources();
    qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
}

void TestContactsTab::walksTheTreeAndBreadcrumb()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    QVERIFY(tab);
    tab->resize(900, 640);
    tab->show();
    CWQOrgDepartmentWidget* browser = tab->orgBrowser();
    QVERIFY(browser);
    // The user's own department, read on the local-query thread.
    QTRY_COMPARE_WITH_TIMEOUT(
        memberNames(browser->model()), (QStringList { "王伟", "张磊", "陈静", "David Carter" }), 60000);
    QCOMPARE(departmentNames(browser->model()), QStringList { "设计组 Design" });
    QCOMPARE(browser->model()->rowCount(), 2);
    QCOMPARE(crumbs(browser->navWidget()), (QStringList { "总部 Head office:1", "研发部 R&D:2" }));
    saveShot(tab, QStringLiteral("tst_contactstab-demo.png"));

    // A sub-department opens from its row; the breadcrumb grows.
    QTest::mouseClick(browser->table()->viewport(), Qt::LeftButton, {},
        browser->table()->visualRect(browser->model()->index(1, 0)).center());
    QTRY_COMPARE_WITH_TIMEOUT(
        memberNames(browser->model()), (QStringList { "徐明", "Henry Keller", "孙秀英" }), 60000);
    QCOMPARE(crumbs(browser->navWidget()),
        (QStringList { "总部 Head office:1", "研发部 R&D:2", "设计组 Design:7" }));

    // Back through the breadcrumb, which tells the tab.
    QSignalSpy navClicked(browser, &CWQOrgDepartmentWidget::orgNavClicked);
    QLabel* parent = browser->navWidget()->findChild<QLabel*>(QStringLiteral("2"));
    QVERIFY(parent);
    QTRY_VERIFY_WITH_TIMEOUT(parent->isVisible() && parent->width() > 0, 60000);
    QTest::mouseClick(browser->navWidget(), Qt::LeftButton, {}, parent->geometry().center());
    QCOMPARE(navClicked.count(), 1);
    QCOMPARE(browser->currentStructId(), 2ull);
    QCOMPARE(memberNames(browser->model()).size(), 4);
    // The department shown again: nothing happens.
    QTest::mouseClick(browser->navWidget(), Qt::LeftButton, {},
        browser->navWidget()->findChild<QLabel*>(QStringLiteral("2"))->geometry().center());
    QCOMPARE(navClicked.count(), 1);

    // The breadcrumb leads up to the top, whose sub-departments open; the left arrow shows
    // only while part of the path is out of view, and brings it in.
    auto* left = browser->findChild<QPushButton*>(QStringLiteral("btnOrgMoveLeft"));
    auto* area = browser->findChild<QScrollArea*>(QStringLiteral("orgNavscrollArea"));
    QScrollBar* bar = area->horizontalScrollBar();
    auto arrowMatchesPath = [&] { return left->isVisible() == (bar->maximum() > 0); };
    QTRY_VERIFY_WITH_TIMEOUT(arrowMatchesPath(), 60000);

    // Two levels down the path no longer fits: the arrow brings its start back into view.
    browser->initOrgStructList(7);
    CWQOrgNavWidget* nav = browser->navWidget();
    QTRY_VERIFY_WITH_TIMEOUT(nav->width() >= nav->minimumSizeHint().width(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && left->isVisible(), 60000);
    QCOMPARE(bar->value(), bar->maximum());
    saveShot(browser, QStringLiteral("tst_contactstab-breadcrumb-end.png"));
    for (int i = 0; i < 100 && bar->value() > 0; ++i)
        QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!left->isVisible());
    QLabel* top = browser->navWidget()->findChild<QLabel*>(QStringLiteral("1"));
    QVERIFY(top);
    const QRect shown(browser->navWidget()->mapTo(area->viewport(), top->geometry().topLeft()), top->size());
    QVERIFY(area->viewport()->rect().contains(shown));
    saveShot(browser, QStringLiteral("tst_contactstab-breadcrumb-start.png"));

    QTest::mouseClick(nav, Qt::LeftButton, {}, top->geometry().center());
    QCOMPARE(browser->currentStructId(), 1ull);
    QCOMPARE(departmentNames(browser->model()),
        (QStringList { "研发部 R&D", "Sales 销售部", "财务部 Finance", "人事部 People" }));
    QCOMPARE(crumbs(browser->navWidget()), QStringList { "总部 Head office:1" });
    QTRY_VERIFY_WITH_TIMEOUT(arrowMatchesPath(), 60000);
    // Sales opens from its row, one level below the top.
    QTest::mouseClick(browser->table()->viewport(), Qt::LeftButton, {},
        browser->table()
            ->visualRect(browser->model()->index(departmentRow(browser->model(), "Sales 销售部"), 0))
            .center());
    QCOMPARE(browser->currentStructId(), 3ull);
    QCOMPARE(departmentNames(browser->model()), QStringList { "客服组 Support" });
    QCOMPARE(crumbs(browser->navWidget()), (QStringList { "总部 Head office:1", "Sales 销售部:3" }));

    // A path as long as the one before shows its end again, with the arrow, though the
    // scroll bar reports no new range.
    browser->initOrgStructList(7);
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 60000);
    while (bar->value() > 0)
        QTest::mouseClick(left, Qt::LeftButton);
    browser->initOrgStructList(7);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(left->isVisible());
}

void TestContactsTab::searchesMembers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name") << QStringLiteral("Anna") << QStringLiteral("Anna Becker");
    QTest::newRow("chinese name") << QStringLiteral("张磊") << QStringLiteral("张磊");
    QTest::newRow("mobile") << QStringLiteral("13700000004") << QStringLiteral("张磊");
    QTest::newRow("pinyin") << QStringLiteral("zhanglei") << QStringLiteral("张磊");
    QTest::newRow("initials") << QStringLiteral("zl") << QStringLiteral("张磊");
}

void TestContactsTab::searchesMembers()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->show();
    CWQOrgDepartmentWidget* browser = tab->orgBrowser();
    QTRY_VERIFY_WITH_TIMEOUT(browser->model()->rowCount() > 0, 60000);
    // The organisation page searches on Return only.
    tab->searchBox()->edit()->setText(text);
    QCOMPARE(memberNames(browser->model()).size(), 4);
    QTest::keyClick(tab->searchBox()->edit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(
        departmentNames(browser->model()).isEmpty() && memberNames(browser->model()).contains(expected),
        60000);
    // A refused query replaces the results with the server's word.
    CWQNotifyCenter::instance()->wqNotifyRefresh(kWang,
        text == QLatin1String("13700000004") ? WQNR::NOTIFY_REFRESH_ORG_QUERY_MEMBER
                                             : WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER,
        WQ::PTCLSTATECODE_OFFLINE, QStringLiteral("Network error, please try again later."),
        { { QStringLiteral("mobile"), text }, { QStringLiteral("keyword"), text },
            { QStringLiteral("type"), 0 } });
    QCOMPARE(browser->model()->rowCount(), 0);
    QVERIFY(!browser->noResultLabel()->isHidden());
    QCOMPARE(browser->noResultLabel()->text(), QStringLiteral("Network error, please try again later."));
    // Clearing the search shows the department again.
    tab->searchBox()->onClose();
    QTRY_COMPARE_WITH_TIMEOUT(departmentNames(browser->model()), QStringList { "设计组 Design" }, 60000);
}

// A long list of results, read down to its end: the next search's results start from their first
// row, not where the reader left the list before.
void TestContactsTab::searchResultsOpenAtTheirFirstRow()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->resize(900, 640);
    tab->show();
    CWQOrgDepartmentWidget* browser = tab->orgBrowser();
    QTRY_VERIFY_WITH_TIMEOUT(browser->model()->rowCount() > 0, 60000);
    QScrollBar* bar = browser->table()->verticalScrollBar();
    // Many found: an answer for the words searched, as the server gives it.
    auto answer = [&](const QString& text) {
        QVariantList found;
        for (int i = 0; i < 120; ++i)
            found << QVariantMap { { QStringLiteral("name"), QStringLiteral("%1 %2").arg(text).arg(i) },
                { QStringLiteral("userUniId"), QStringLiteral("s%1@local.vokara").arg(i) } };
        CWQNotifyCenter::instance()->wqNotifyRefresh(kWang, WQNR::NOTIFY_REFRESH_ORG_SEARCH_ORG_MEMBER, 0,
            QString(),
            { { QStringLiteral("keyword"), text }, { QStringLiteral("type"), 0 },
                { QStringLiteral("memberIdList"), found } });
    };
    auto search = [&](const QString& text) {
        tab->searchBox()->edit()->setText(text);
        QTest::keyClick(tab->searchBox()->edit(), Qt::Key_Return);
    };
    search(QStringLiteral("first"));
    // The server finds nobody by that name; the long answer comes after its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        !browser->noResultLabel()->isHidden() && browser->model()->rowCount() == 0, 60000);
    answer(QStringLiteral("first"));
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 60000);
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);
    // The next results replace these at once, before the view has laid out anything between.
    search(QStringLiteral("second"));
    answer(QStringLiteral("second"));
    QVERIFY(memberNames(browser->model()).contains(QStringLiteral("second 119")));
    QCOMPARE(bar->value(), 0);
}

void TestContactsTab::memberDoubleClickOpensChat()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->resize(900, 640);
    tab->show();
    CWQOrgDepartmentWidget* browser = tab->orgBrowser();
    // Sales holds Anna, a registered user.
    browser->initOrgStructList(3);
    QTRY_VERIFY_WITH_TIMEOUT(memberNames(browser->model()).contains(QStringLiteral("Anna Becker")), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(browser->table()->indexWidget(browser->model()->index(0, 0)), 60000);
    auto* row
        = qobject_cast<CWQOrgMemberItemWidget*>(browser->table()->indexWidget(browser->model()->index(0, 0)));
    QVERIFY(row);
    const int anna = memberNames(browser->model()).indexOf(QStringLiteral("Anna Becker"));
    QWidget* cell = row->ui->orgMemberWidget[anna];
    QSignalSpy reported(browser, &CWQOrgDepartmentWidget::orgTableClicked);
    NotifySpy opened(&CWQNotifyCenter::notifyRefresh);
    // A double click without a click first opens nothing.
    QTest::mouseDClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QVERIFY(!reported.isEmpty());
    QCOMPARE(reported.last().at(0).toBool(), true);
    QCOMPARE(reported.last().at(1).toULongLong(), 2ull);
    QTest::mouseDClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QVariantMap request;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QList<QVariant>& args : opened)
                if (args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_SHOW_DIALOG_DETAIL)
                    request = args.at(4).toMap();
            return !request.isEmpty();
        }(),
        60000);
    QCOMPARE(request.value("dialogId").toString(), QStringLiteral("10002@local.vokara"));
    QCOMPARE(request.value("dialogType").toInt(), 2);
    QCOMPARE(request.value("name").toString(), QStringLiteral("Anna Becker"));
}

void TestContactsTab::contactListGroupsAndDeletes()
{
    ContactsTestRig rig;
    CWQContactFormViewEx* tab = nullptr;
    QVERIFY(openWangsContacts(rig, &tab));
    CWQContactListView* list = tab->contactListView();
    QVERIFY(list);
    // Category rows, then the contacts under their letters: Anna (a), 李娜 (l).
    auto shape = [&] {
        QStringList rows;
        for (int r = 0; r < list->listModel()->activeRowCount(); ++r) {
            const ContactRow* row = list->listModel()->contactRow(r);
            rows << (row->rowType == ContactRow::Contact ? row->contact.name
                                                         : QStringLiteral("[%1]").arg(row->sectionKey));
        }
        return rows;
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        shape(), (QStringList { "[0]", "[1]", "[0]", "[0]", "[A]", "Anna Becker", "[L]", "李娜" }), 60000);
    QVERIFY(list->placeholder()->isHidden());
    QVERIFY(!list->isManager(QString())); // the managers' title row names nobody
    saveShot(tab, QStringLiteral("tst_contactstab-contacts.png"));

    // Right click on Anna: reported, the menu opens once, deleting asks first.
    const QModelIndex anna = list->listModel()->index(5, 1);
    QSignalSpy clicked(list, &QTableView::clicked);
    const QPoint at = list->visualRect(anna).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY_WITH_TIMEOUT(shownMenu(), 60000);
    QCOMPARE(list->findChildren<QMenu*>().size(), 1);
    QVERIFY(!clicked.isEmpty());
    chooseFirst(shownMenu());
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(), 60000);
    const QString question = shownBox()->messageLabel()->text();
    // Anna is a colleague: the delete keeps the conversation with her, and the question says so.
    QCOMPARE(question,
        QStringLiteral("Delete the contact Anna Becker? The conversation with them and its messages stay."));
    shownBox()->accept();
    // Gone from the list with its letter header once the server confirms, and from the store.
    QTRY_COMPARE_WITH_TIMEOUT(shape(), (QStringList { "[0]", "[1]", "[0]", "[0]", "[L]", "李娜" }), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !CWQContactDB::getContactByUniId(kWang, QStringLiteral("10002@local.vokara")), 60000);
}

void TestContactsTab::deleteMenuAndQuestionOutliveWhatTheyAsk_data()
{
    QTest::addColumn<bool>("untilQuestion");
    QTest::addColumn<bool>("signOut");
    QTest::newRow("sign-out with the menu open") << false << true;
    QTest::newRow("sign-out with the question open") << true << true;
    QTest::newRow("contact deleted with the question open") << true << false;
}

// Whatever goes while the menu or the delete question is open, answering it afterwards
// touches nothing that went and sends no second delete.
void TestContactsTab::deleteMenuAndQuestionOutliveWhatTheyAsk()
{
    QFETCH(bool, untilQuestion);
    QFETCH(bool, signOut);
    ContactsTestRig rig;
    CWQContactFormViewEx* tab = nullptr;
    QVERIFY(openWangsContacts(rig, &tab));
    QPointer<CWQContactListView> list = tab->contactListView();
    QTRY_VERIFY_WITH_TIMEOUT(list->listModel()->activeRowCount() == 8, 60000);
    const ContactRow* anna = list->listModel()->contactRow(5);
    QCOMPARE(anna->contact.name, QStringLiteral("Anna Becker"));
    const quint64 annaId = anna->contact.id;
    SentRequests sent(rig.server().server());

    // The user acts on each window as it shows, however the program shows it.
    enum Step { OnMenu, OnQuestion, Answer, Done };
    Step step = OnMenu;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (step == OnMenu && shownMenu()) {
            if (untilQuestion) {
                chooseFirst(shownMenu());
                step = OnQuestion;
            } else {
                rig.retireTab();
                step = Answer;
            }
        } else if (step == OnQuestion && shownBox()) {
            if (signOut)
                rig.retireTab();
            else
                CWQBuilder::instance()->module<CWQModuleReqContact>()->deleteContact(kWang, annaId);
            step = Answer;
        } else if (step == Answer) {
            if (!signOut && list && list->listModel()->activeRowCount() == 8)
                return; // the deletion has not come back yet
            if (QMenu* menu = shownMenu())
                chooseFirst(menu);
            if (CWQMessageBoxDialog* box = shownBox())
                box->accept();
            step = Done;
        }
    });
    user.start(20);
    const QPoint at = list->visualRect(list->listModel()->index(5, 1)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(int(step), int(Done), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownBox() && !shownMenu(), 60000);
    QCOMPARE(list.isNull(), signOut);
    QVERIFY(sent.allArrived(kWang)); // a delete sent on the answer included
    QCOMPARE(sent.count(PTCL_DELETE_CONTACT), signOut ? 0 : 1);
}

// Every keystroke in the contacts search answers with a new list: it must not open the
// invitations (which marks them read on the server); the arrow keys still move from row 0.
void TestContactsTab::searchAnswersLeaveTheInvitationsAlone()
{
    ContactsTestRig rig;
    CWQContactFormViewEx* tab = nullptr;
    QVERIFY(openWangsContacts(rig, &tab));
    CWQContactListView* list = tab->contactListView();
    QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), 8, 60000);
    NotifySpy told(&CWQNotifyCenter::notifyRefresh);
    SearchAnswers answers;
    const int& searchAnswers = answers.count;
    // One change of the text, one search.
    tab->searchBox()->edit()->setText(QStringLiteral("lina"));
    QTRY_COMPARE_WITH_TIMEOUT(searchAnswers, 1, 60000);
    QVERIFY(!tab->invitationList() || tab->invitationList()->isHidden());
    for (const QList<QVariant>& args : qAsConst(told))
        QVERIFY(args.at(1).value<WQNR::NOTIFY_TYPE>() != WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST);
    QCOMPARE(list->currentIndex().row(), 0);
    const ContactRow* found = list->listModel()->contactRow(5);
    QVERIFY(found && found->rowType == ContactRow::Contact);
    QCOMPARE(found->contact.userUniId, QStringLiteral("10003@local.vokara"));
    // Answers that arrive in the background meanwhile (the accounts, the synced contacts)
    // keep the search on screen and the place the arrow keys move from.
    const int shown = list->listModel()->rowCount();
    QVariantMap accounts;
    accounts.insert(QStringLiteral("operationType"), 0);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        kWang, WQNR::NOTIFY_REFRESH_QUERY_MYSUBSCRIBE_SPOKESPERSONS, 0, QString(), accounts);
    QCOMPARE(list->currentIndex().row(), 0);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 0, QString());
    QTRY_COMPARE_WITH_TIMEOUT(searchAnswers, 2, 60000);
    QCOMPARE(list->listModel()->rowCount(), shown);
    QCOMPARE(list->currentIndex().row(), 0);
    // Down from the search box reaches the first result and shows its card.
    QTest::keyClick(tab->searchBox()->edit(), Qt::Key_Down);
    QVERIFY(tab->memberCard() && tab->memberCard()->isVisible());
    QCOMPARE(tab->memberCard()->userUniId(), QStringLiteral("10003@local.vokara"));
    // A sync asks the search again; its answer keeps the card of a contact still found.
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 0, QString());
    QTRY_COMPARE_WITH_TIMEOUT(searchAnswers, 3, 60000);
    QVERIFY(tab->memberCard()->isVisible());
    QCOMPARE(tab->memberCard()->userUniId(), QStringLiteral("10003@local.vokara"));
    // A member the store does not hold replaces the card with the image, not beside it.
    tab->onDepartmentItemClicked(true, 987654321);
    QVERIFY(tab->memberCard()->isHidden());
    QVERIFY(!tab->noDepartmentImage()->isHidden());
}

// A contact sorted in above by a sync moves the shown person down a row: the highlight and the
// card stay with them, also after leaving the list and coming back; the shown contact's new
// head reaches the card with the sync that brings it.
void TestContactsTab::aSyncKeepsTheShownContact()
{
    const QString wang = QStringLiteral("10001@local.vokara");
    const QString anna = QStringLiteral("10002@local.vokara");
    const QString lina = QStringLiteral("10003@local.vokara");
    ContactsTestRig rig;
    // Wang starts with 李娜 alone; Anna becomes his contact during the test.
    QVariantMap& extras = rig.server().config().extras;
    QVariantList pairs;
    for (const QVariant& pair : extras.value(QStringLiteral("contacts")).toList())
        if (pair.toMap().value(QStringLiteral("owner")) != wang
            || pair.toMap().value(QStringLiteral("contact")) != anna)
            pairs << pair;
    extras.insert(QStringLiteral("contacts"), pairs);
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kAnna, 2));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->resize(900, 640);
    tab->show();
    tab->onContactSelected();
    CWQContactListView* list = tab->contactListView();
    QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), 6, 60000);
    const auto click = [&](int row) {
        const QModelIndex index = list->listModel()->index(row, 1);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    };
    click(5);
    QVERIFY(tab->memberCard() && tab->memberCard()->isVisible());
    QCOMPARE(tab->memberCard()->userUniId(), lina);

    auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
    // Wang invites Anna; her acceptance has the server tell him to sync his contacts.
    contacts->inviteContactByUserUniId(kWang, QStringLiteral("Anna Becker"), QString(), anna, QString());
    const quint64 invitation = ContactsTestRig::waitForInvitation(kAnna);
    QVERIFY(invitation != 0);
    contacts->acceptContactInvitation(kAnna, invitation);
    QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), 8, 60000);
    QCOMPARE(list->listModel()->contactRow(5)->contact.userUniId, anna);
    QCOMPARE(list->currentIndex().row(), 7);
    QCOMPARE(tab->memberCard()->userUniId(), lina);
    tab->onOrgSelected();
    tab->onContactSelected();
    QVERIFY(tab->memberCard()->isVisible());
    QCOMPARE(tab->memberCard()->userUniId(), lina);

    click(5);
    QCOMPARE(tab->memberCard()->userUniId(), anna);
    const QString head = QStringLiteral("anna-new-head");
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(kAnna, head, QString());
    QTRY_VERIFY_WITH_TIMEOUT(tab->memberCard()->headButton()->resId().startsWith(head), 60000);
    QCOMPARE(list->currentIndex().row(), 5);
}

// With a search on screen, a sync asks the search again: the highlight stays on the person
// whose card is shown, not on the "new contact" row above.
void TestContactsTab::aSyncDuringASearchKeepsTheHighlightOnTheCard()
{
    ContactsTestRig rig;
    CWQContactFormViewEx* tab = nullptr;
    QVERIFY(openWangsContacts(rig, &tab));
    CWQContactListView* list = tab->contactListView();
    QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), 8, 60000);
    SearchAnswers answers;
    const int& searchAnswers = answers.count;
    tab->searchBox()->edit()->setText(QStringLiteral("lina"));
    QTRY_COMPARE_WITH_TIMEOUT(searchAnswers, 1, 60000);
    QTest::keyClick(tab->searchBox()->edit(), Qt::Key_Down);
    QCOMPARE(tab->memberCard()->userUniId(), QStringLiteral("10003@local.vokara"));
    const int shownRow = list->currentIndex().row();
    QVERIFY(shownRow > 0);

    CWQNotifyCenter::instance()->wqNotifyRefresh(
        kWang, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 0, QString());
    QTRY_COMPARE_WITH_TIMEOUT(searchAnswers, 2, 60000);
    QVERIFY(tab->memberCard()->isVisible());
    QCOMPARE(tab->memberCard()->userUniId(), QStringLiteral("10003@local.vokara"));
    QCOMPARE(list->currentIndex().row(), shownRow);
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    QVERIFY(!selected.isEmpty());
    for (const QModelIndex& index : selected)
        QCOMPARE(index.row(), shownRow);
    QCOMPARE(
        list->listModel()->contactRow(shownRow)->contact.userUniId, QStringLiteral("10003@local.vokara"));
}

// A manager's list has three category rows (no managers' row): deleting the last contact
// leaves the contacts list, not the broadcast accounts.
void TestContactsTab::deletingTheLastContactKeepsTheContacts()
{
    ContactsTestRig rig;
    // Wang manages the organisation.
    QVariantMap organisation = rig.server().config().organisation;
    QVariantList members = organisation.value(QStringLiteral("members")).toList();
    QVariantMap wang = members.first().toMap();
    QCOMPARE(wang.value(QStringLiteral("userUniId")).toString(), QStringLiteral("10001@local.vokara"));
    wang.insert(QStringLiteral("roleCode"), QStringLiteral("ORG-MANAGER"));
    members[0] = wang;
    organisation.insert(QStringLiteral("members"), members);
    rig.server().config().organisation = organisation;
    CWQContactFormViewEx* tab = nullptr;
    QVERIFY(openWangsContacts(rig, &tab));
    QVERIFY(CKLOrganizaionDB::GetMemberCount(kWang, QStringLiteral("10001@local.vokara")));
    CWQContactListView* list = tab->contactListView();
    QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), 7, 60000);
    auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
    for (const char* who : { "10002@local.vokara", "10003@local.vokara" }) {
        const int rows = list->listModel()->activeRowCount();
        int row = -1;
        for (int r = 0; r < rows; ++r)
            if (list->listModel()->contactRow(r)->rowType == ContactRow::Contact
                && list->listModel()->contactRow(r)->contact.userUniId == QLatin1String(who))
                row = r;
        QVERIFY(row > 0);
        // The contact is the one shown, as after a right click.
        list->selectNear(row, true);
        QCOMPARE(tab->memberCard()->userUniId(), QLatin1String(who));
        contacts->deleteContact(kWang, list->listModel()->contactRow(row)->contact.id);
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->activeRowCount(), rows - 2, 60000);
        QCOMPARE(contactListMode, 0);
    }
    QCOMPARE(list->listModel()->contactRow(2)->categoryKind, int(ContactRow::Broadcasts));
    QVERIFY(!list->placeholder()->isHidden());
}

void TestContactsTab::sendingAnInvitationLeavesTheReceivedOnesUnread_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::newRow("sent") << QStringLiteral("13900139000");
    QTest::newRow("refused") << QStringLiteral("1390013900"); // one digit short
}

// Whatever the server answers an invitation, the tab stays on its page and the invitations
// the user received stay unread.
void TestContactsTab::sendingAnInvitationLeavesTheReceivedOnesUnread()
{
    QFETCH(QString, mobile);
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->show();
    QCOMPARE(tab->page(), 0);
    SentRequests sent(rig.server().server());
    // Answers counted once the tab has had them: it heard them first.
    int answers = 0;
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, tab,
        [&](qulonglong, WQNR::NOTIFY_TYPE type) {
            answers += type == WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER;
        });
    auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
    contacts->inviteContactByMobile(kWang, mobile, QStringLiteral("Zhao"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 60000);
    QVERIFY(sent.allArrived(kWang)); // a mark sent on the answer included
    QCOMPARE(tab->page(), 0);
    QVERIFY(!tab->invitationList() || tab->invitationList()->isHidden());
    QCOMPARE(sent.count(PTCL_MARK_INVITATIONS_BEEN_READ), 0);
}

// The reply dialog closes at once: a refused reply is told by the tab.
void TestContactsTab::refusedInvitationReplyIsTold()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kAnna, 2));
    CWQContactFormViewEx* tab = rig.openTab();
    tab->show();
    // What the reply dialog sends, for an invitation the server does not know.
    CWQBuilder::instance()->module<CWQModuleReqContact>()->replyInviteMessage(
        kAnna, 987654, QStringLiteral("Hello"));
    QTRY_VERIFY_WITH_TIMEOUT(shownBox(), 60000);
    QVERIFY2(shownBox()->messageLabel()->text().contains(QStringLiteral("No such invitation")),
        qPrintable(shownBox()->messageLabel()->text()));
    QCOMPARE(shownBox()->parentWidget(), tab);
    shownBox()->accept();
}

// The first department loads on the local-query thread with a spinner; a department opened
// before that answer ends the wait.
void TestContactsTab::loadingStopsWhenTheUserMovesOnFirst()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kWang, 1));
    rig.notices().clear();
    CWQContactFormViewEx* tab = rig.openTab();
    tab->show();
    CWQOrgDepartmentWidget* browser = tab->orgBrowser();
    QVERIFY(browser->loadingIndicator());
    // Sales, from the breadcrumb's way, before the event loop has brought the first answer.
    browser->onDeptClicked(3);
    QVERIFY(rig.notices().wait(kWang, WQNR::NOTIFY_REFRESH_ORG_INITIAL_GET_STRUCT, 60000));
    QTRY_VERIFY_WITH_TIMEOUT(memberNames(browser->model()).contains(QStringLiteral("Anna Becker")), 60000);
    QApplication::processEvents();
    QVERIFY(!browser->loadingIndicator());
    QCOMPARE(browser->currentStructId(), 3ull);
    QVERIFY(memberNames(browser->model()).contains(QStringLiteral("Anna Becker")));
}

void TestContactsTab::switchesOrganisation()
{
    ContactsTestRig rig;
    QString error;
    QVERIFY2(rig.start(&error), qPrintable(error));
    QVERIFY(rig.signIn(kAnna, 2));
    QVERIFY(rig.signIn(kWang, 1));
    CWQBuilder* builder = CWQBuilder::instance();
    builder->setSelectedServer(kWang, false);
    QTRY_COMPARE_WITH_TIMEOUT(builder->getCurrentUPlatId(), kWang, 60000);
    QWidget popup;
    auto* switcher = new CWQOrgSwitch(&popup);
    QCOMPARE(switcher->list()->count(), 2);
    QCOMPARE(switcher->height(), int((2 * 36 + 12) * g_uiScale));
    QListWidgetItem* other = nullptr;
    for (int i = 0; i < switcher->list()->count(); ++i) {
        QListWidgetItem* item = switcher->list()->item(i);
        auto* row = qobject_cast<CWQOrgSwitchWidget*>(switcher->list()->itemWidget(item));
        QVERIFY(row->switchOrgLogin->isHidden()); // both online
        if (item->data(Qt::UserRole).toULongLong() == kWang)
            QVERIFY(item->isSelected());
        else
            other = item;
    }
    QVERIFY(other);
    switcher->on_switchListWidget_itemClicked(other);
    QTRY_COMPARE_WITH_TIMEOUT(builder->getCurrentUPlatId(), kAnna, 60000);
}

VK_TEST_MAIN(TestContactsTab)
#include "tst_contactstab.moc"
