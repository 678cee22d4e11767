// The work bench: its ten rows, the pages of a row, the server's application list attaching
// conversation ids, the borrowed notice page, show and hide, and the conversation map.
#include "SettingsTestSupport.h"
#include "SignedInPlatform.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqLibBase.h"
#include "shell/CWQAccountSettingsDlg.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQModelWorkBench.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQWorkBenchPages.h"
#include "shell/CWQWorkBenchTab.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQTableView.h"
#include "store/CKLOrganizaionDB.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/NotifySpy.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>

#include <memory>

namespace {

CWQModelWorkBench* recordAt(CWQWorkBenchTab& tab, int row)
{
    return reinterpret_cast<CWQModelWorkBench*>(tab.model->getItem(row));
}

} // namespace

class TestWorkBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        LocalServerFixture::prepareClientSettings();
        g_uiScale = 1.0;
        WidgetShots::applyStyle();
        CWQServiceStartup::install();
        // The demo organisation's applications, and a leave entry matched by its group code only.
        m_server = std::make_unique<LocalServerFixture>();
        QVariantList apps = m_server->config().extras.value(QStringLiteral("workbench")).toList();
        QCOMPARE(apps.size(), 3);
        apps << QVariantMap { { "code", "other" }, { "appGroupCode", "leave_management" },
            { "dialogId", "app-leave-2" } };
        m_server->config().extras.insert(QStringLiteral("workbench"), apps);
        QVERIFY2(m_server->start() && m_server->startWeb(), qPrintable(m_server->error()));
        m_platform = SignedInPlatform::start(*m_server);
        QVERIFY(m_platform);
        // The sign-in's synchronisation fetches the application list: once it is here, no
        // late answer changes a tab behind a case's back.
        auto* library = CWQBuilder::instance()->module<CWQModuleReqLibBase>();
        QVERIFY(VkTest::waitUntil(
            [&] { return !library->getWorkBenchAppList(m_platform->uPlatId()).isEmpty(); }, 60000));
    }
    void cleanupTestCase()
    {
        // Web calls of the sign-in's synchronisation are answered by the server on this thread.
        QVERIFY(
            VkTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
        VkTest::destroyBuilder();
        m_server.reset();
    }

    void freshTabListsTheTenApplications()
    {
        CWQWorkBenchTab tab;
        tab.resize(800, 640);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(tab.model->rowCount(), 10);
        QList<int> types;
        QStringList texts;
        for (int row = 0; row < 10; ++row) {
            types << recordAt(tab, row)->dialogType;
            texts << CWQWorkBenchItemDelegate::listText(recordAt(tab, row)->dialogType);
            QCOMPARE(tab.listWorkBench->rowHeight(row), 60);
        }
        QCOMPARE(types, (QList<int> { -3, -4, -5, -6, -7, -8, -9, -10, -11, -12 }));
        QCOMPARE(texts,
            (QStringList { "Notice", "PMTReport", "ConferenceCall", "Huddlet", "VkStatistic",
                "MobileBusiness", "LeaveMgr", "CarSchedule", "RoomReserve", "CheckIn" }));
        QCOMPARE(recordAt(tab, 0)->dialogId, QStringLiteral("DIALOGID_NOTICE"));
        QVERIFY(tab._noSelectWidget);
        QCOMPARE(tab.stackedWidget->currentWidget(), tab._noSelectWidget);
        QVERIFY(tab.listWorkBench->selectionModel()->selectedRows().isEmpty());
        WidgetShots::save(&tab, QStringLiteral("workbench_fresh"));
        // Every icon was painted from the resources.
        for (int row = 0; row < 10; ++row)
            QVERIFY2(!recordAt(tab, row)->pixmap.isNull(), qPrintable(QString::number(row)));
    }

    void descriptionPagesAndTheirStartButtons()
    {
        QStringList conferences;
        CWQShellHooks::instance().startAudioConference = [&conferences] { conferences << "new"; };
        CWQWorkBenchTab tab;
        tab.resize(800, 640);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.selectAppRow(2)); // ConferenceCall
        QVERIFY(!tab.selectAppRow(2));
        QVERIFY(!tab._noSelectWidget);
        CWQWorkNeedDev* page = tab._needDevWidget;
        QCOMPARE(tab.stackedWidget->currentWidget(), page);
        QVERIFY(page->_btnWorkStart && page->_btnWorkStart->isVisible());
        QCOMPARE(page->_btnWorkStart->text(), QStringLiteral("Start ConferenceCall"));
        QVERIFY(!page->lblworkDevelop->isVisible() && !page->_lblWaiting->isVisible());
        QCOMPARE(page->lblWorkInfo->text(), CWQWorkNeedDev::description(WQ::WQDILAOG_TYPE_CONFERENCECALL));
        WidgetShots::save(&tab, QStringLiteral("workbench_conference"));
        QTest::mouseClick(page->_btnWorkStart, Qt::LeftButton);
        QCOMPARE(conferences.size(), 1);
        CWQShellHooks::instance().startAudioConference = nullptr;

        // PMTReport before the organisation has it: the note and the waiting picture.
        CWQModelWorkBench* report = nullptr;
        QCOMPARE(tab.findAppItem(WQ::WQDILAOG_TYPE_PMTREPORT, report), 1);
        report->dialogId.clear();
        QVERIFY(tab.selectAppRow(1));
        QVERIFY(!page->_btnWorkStart->isVisible());
        QVERIFY(page->lblworkDevelop->isVisible() && page->_lblWaiting->isVisible());
        QCOMPARE(page->_lblWaiting->x(), page->width() - page->_lblWaiting->width() - 20);
        QCOMPARE(page->_lblWaiting->y(), 20);
        WidgetShots::save(&tab, QStringLiteral("workbench_pmtreport"));
        // The start button stays centred below the description.
        tab.selectAppRow(2);
        tab.resize(900, 700);
        QCoreApplication::processEvents();
        const int bottom = page->lblWorkInfo->y() + page->lblWorkInfo->height() - 1;
        QCOMPARE(page->_btnWorkStart->x(), (page->width() - page->_btnWorkStart->width()) / 2);
        QCOMPARE(
            page->_btnWorkStart->y(), bottom + (page->height() - page->_btnWorkStart->height() - bottom) / 2);

        // Hidden while CarSchedule is chosen, shown again: CarSchedule again.
        QVERIFY(tab.selectAppRow(7));
        tab.hide();
        QCOMPARE(tab._currentRow, -1);
        tab.show();
        QCOMPARE(tab._currentRow, 7);
        QCOMPARE(page->_dialogType, int(WQ::WQDILAOG_TYPE_CARSCHEDULE));
        // Out of range: the no-selection page again.
        QVERIFY(tab.selectAppRow(10));
        QVERIFY(tab._noSelectWidget);
        QCOMPARE(tab.stackedWidget->currentWidget(), tab._noSelectWidget);
    }

    void serverApplicationListGivesIdsToThreeRows()
    {
        CWQWorkBenchTab::dialogMap().insert(QStringLiteral("QINGJIAGUANLI"), WQ::WQDILAOG_TYPE_LEAVEMGR);
        const quint64 uPlatId = m_platform->uPlatId();
        {
            auto* tab = new CWQWorkBenchTab;
            tab->resize(800, 640);
            tab->show();
            // Another platform's or a failed answer changes nothing.
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId + 1, WQNR::NOTIFY_WORKBENCK_APPLIST_GET, 0, QString());
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId, WQNR::NOTIFY_WORKBENCK_APPLIST_GET, -1, QString());
            NotifySpy answers(&CWQNotifyCenter::notifyRefresh);
            CWQBuilder::instance()->module<CWQModuleReqLibBase>()->getWorkBenckAppList(uPlatId);
            QVERIFY(VkTest::waitUntil([&] {
                for (const QList<QVariant>& args : answers) {
                    if (args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_WORKBENCK_APPLIST_GET)
                        return args.at(2).toInt() == 0;
                }
                return false;
            }));
            QCoreApplication::processEvents();
            CWQModelWorkBench* record = nullptr;
            QCOMPARE(tab->findAppItem(WQ::WQDILAOG_TYPE_ROOMRESERVE, record), 8);
            QCOMPARE(record->dialogId, QStringLiteral("app-room"));
            tab->findAppItem(WQ::WQDILAOG_TYPE_LEAVEMGR, record);
            QCOMPARE(record->dialogId, QStringLiteral("app-leave-2"));
            tab->findAppItem(WQ::WQDILAOG_TYPE_PMTREPORT, record);
            QCOMPARE(record->dialogId, QStringLiteral("pemtoware"));
            QCOMPARE(CWQWorkBenchTab::dialogMap().value(QStringLiteral("app-leave")),
                int(WQ::WQDILAOG_TYPE_LEAVEMGR));
            QCOMPARE(CWQWorkBenchTab::dialogMap().value(QStringLiteral("app-leave-2")),
                int(WQ::WQDILAOG_TYPE_LEAVEMGR));
            // The list adds no rows.
            QCOMPARE(tab->model->rowCount(), 10);
            tab->selectAppRow(1);
            QCOMPARE(tab->_needDevWidget->_btnWorkStart->text(), QStringLiteral("Manage report"));
            WidgetShots::save(tab, QStringLiteral("workbench_pemtoware"));
            delete tab;
        }
        // The tab takes away its own entries and leaves the conversation list's.
        QVERIFY(!CWQWorkBenchTab::dialogMap().contains(QStringLiteral("app-leave")));
        QCOMPARE(CWQWorkBenchTab::dialogMap().value(QStringLiteral("QINGJIAGUANLI")),
            int(WQ::WQDILAOG_TYPE_LEAVEMGR));
        CWQWorkBenchTab::dialogMap().clear();
    }

    void noticePageIsBorrowedFromTheConversationList()
    {
        // The conversation list's stack with its notice page.
        QStackedWidget chatStack;
        auto* noticePage = new QLabel(QStringLiteral("notice conversation"));
        chatStack.addWidget(noticePage);
        QStringList opened;
        CWQShellHooks::instance().openChatByDialogId
            = [&](const QString& dialogId, int type, const QString& name, const QString& photo) -> QWidget* {
            opened << QStringLiteral("%1 %2 %3%4").arg(dialogId).arg(type).arg(name, photo);
            return noticePage;
        };
        QPointer<QLabel> page = noticePage;
        {
            CWQWorkBenchTab tab;
            tab.show();
            QVERIFY(tab.selectAppRow(0));
            QCOMPARE(opened, QStringList { QStringLiteral("DIALOGID_NOTICE -3 ") });
            QCOMPARE(tab.stackedWidget->currentWidget(), noticePage);
            QCOMPARE(chatStack.count(), 0);
            // The conversation list takes it back; coming back to the tab borrows it again.
            chatStack.addWidget(noticePage);
            tab.hide();
            tab.show();
            QCOMPARE(tab.stackedWidget->currentWidget(), noticePage);
            QCOMPARE(opened.size(), 2);
        }
        // The tab's end does not take the conversation list's page with it.
        QVERIFY(page);
        CWQShellHooks::instance().openChatByDialogId = nullptr;
        delete page;
    }

    // Last, as it makes a main window with its start-up queries. Signed in for the first time, the store
    // holds no card of the user's own: the main window asks for it, and it and the account page then show the
    // user's name.
    void ownCardOfAFirstSignIn()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        // The pages above asked for cards; a first sign-in has none.
        builder->querySql(builder->getCurrentUPlatId(), QStringLiteral("delete from orgcard"));
        QVERIFY(!std::unique_ptr<CWQModelCard>(
            CKLOrganizaionDB::getCard(builder->getCurrentUPlatId(), builder->getCurrentUserUniId())));
        CWQMainTabWindow window;
        CWQAccountSettingsDlg page;
        QTRY_COMPARE_WITH_TIMEOUT(window.ownCard().name, QStringLiteral("王伟"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page.lblName->text(), QStringLiteral("王伟"), 30000);
    }

private:
    std::unique_ptr<LocalServerFixture> m_server;
    CWQUniPlatManager* m_platform = nullptr;
};

VK_TEST_MAIN(TestWorkBench)
#include "tst_workbench.moc"
