// The conversation list over rows the fake modules hold: order, unread accounting, opening,
// search, the row menu and the public-account page.
#include "ChatListTestSupport.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatItemDelegate.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListWidgets.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"
#include "chat/CWQGongHaoButton.h"
#include "chat/CWQPersonalChat.h"
#include "chat/CWQSpokenChat.h"
#include "chat/MsgShowWidget.h"

#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/CWQMainTabForms.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQUnReadLabel.h"
#include "tests/support/VkTest.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebElement>
#include <QWebFrame>
#include <QtTest>

#include <memory>

using namespace ChatListTest;

namespace {

QStringList order(const CWQChatlistTab& tab)
{
    QStringList ids;
    for (int row = 0; row < tab.model()->rowCount(); ++row)
        ids << tab.model()->item(row)->dialogId;
    return ids;
}

int rowOf(const CWQChatlistTab& tab, const QString& id)
{
    return order(tab).indexOf(id);
}

QPoint rowPoint(const CWQChatlistTab& tab, const QString& id)
{
    return tab.listView()->visualRect(tab.model()->index(rowOf(tab, id), 0)).center();
}

// A JSON document written with single quotes.
QVariantMap json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).toVariant().toMap();
}

QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The pane's road to the modules as far as a send with one picture goes; a row is read
// again through the list, as the program's own services do.
class UploadPaneServices : public CWQChatPaneServices {
public:
    QList<CWQModelResourceInfo> posted;
    // The drafts stored, by their texts, and the conversations marked read.
    QStringList drafts;
    QStringList readMarks;
    void markDialogBeenRead(quint64, const QString& dialogId, qint64, bool) override
    {
        readMarks << dialogId;
    }
    quint64 currentPlatId() override { return kPlat; }
    bool isOnline(quint64) override { return true; }
    quint64 sendMessage(quint64, CWQModelUserMessage* message, int) override
    {
        const quint64 id = 500 + quint64(++sent);
        message->id = qint64(id);
        if (message->sendingState == -1)
            drafts << message->message;
        delete message;
        return id;
    }
    bool generateResInfo(const QString& path, CWQModelResourceInfo& info) override
    {
        info.fileName = QFileInfo(path).fileName();
        info.size = QFileInfo(path).size();
        info.mimeType = QStringLiteral("image/png");
        info.resourceId = QStringLiteral("res-") + info.fileName;
        return true;
    }
    void postResource(quint64, const CWQModelResourceInfo& info) override { posted.append(info); }
    void requestChatItem(const QString& dialogId) override
    {
        CWQChatlistTab::requestChatItem(dialogId, false);
    }
    // Not reached by the upload case.
    QString ownDisplayName() override { return QString(); }
    void ensureForwardTarget(const QString&, int, const QVariantMap&) override { }
    void openForwardToNewChat(const QVariantMap&) override { }
    QWidget* mainWindow() override { return nullptr; }

private:
    int sent = 0;
};

} // namespace

class TestChatList : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServices> services;

    std::unique_ptr<CWQChatlistTab> makeTab()
    {
        auto tab = std::make_unique<CWQChatlistTab>();
        tab->resize(800, 600);
        tab->show();
        return tab;
    }

private slots:
    void initTestCase() { CWQSettingsGlobal::instance()->load(); }

    void init()
    {
        services = std::make_unique<FakeServices>();
        services->rows.insert(
            QStringLiteral("alice@a.vk"), row(QStringLiteral("alice@a.vk"), QStringLiteral("Alice"), 100));
        CWQModelChatItem bob = row(QStringLiteral("bob@a.vk"), QStringLiteral("Bob"), 300);
        bob.unReadCount = 2;
        services->rows.insert(bob.dialogId, bob);
        CWQModelChatItem pinned = row(QStringLiteral("carol@a.vk"), QStringLiteral("张三"), 50);
        pinned.topFlag = 1;
        services->rows.insert(pinned.dialogId, pinned);
        CWQModelChatItem muted = row(QStringLiteral("Qun-9"), QStringLiteral("Quiet group"), 200, 0);
        muted.unReadCount = 3;
        muted.forbidSmsDown = 1;
        services->rows.insert(muted.dialogId, muted);
        CWQChatListServices::install(services.get());
    }

    void cleanup()
    {
        CWQChatListServices::install(nullptr);
        services.reset();
    }

    void firstFillOrdersRowsAndCountsUnread()
    {
        auto tab = makeTab();
        QCOMPARE(order(*tab),
            QStringList({ "carol@a.vk", "bob@a.vk", "Qun-9", "alice@a.vk" })); // pinned, then newest
        // The muted group's three messages neither count nor alert.
        QCOMPARE(tab->unreadBadge()->unreadCount(), 2);
        QCOMPARE(tab->unreadList().size(), 1);
        QCOMPARE(tab->unreadList().first()->dialogId, QStringLiteral("bob@a.vk"));
        QVERIFY(services->calls.contains("blink:Bob"));
        QVERIFY(services->calls.contains("sync")); // synchronisation starts after the first fill
        QVERIFY(!tab->currentChatItem());
        QCOMPARE(tab->pages()->currentWidget()->metaObject()->className(), "CWQNoChat");
    }

    // A read muted row ends its summary line with the mute mark, a gap between them.
    void muteMarkStandsApartFromTheSummary()
    {
        CWQModelChatItem quiet = row(QStringLiteral("Qun-7"), QStringLiteral("Quiet too"), 150, 0);
        quiet.forbidSmsDown = 1;
        services->rows.insert(quiet.dialogId, quiet);
        auto tab = makeTab();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        const QRect rect = tab->listView()->visualRect(tab->model()->index(rowOf(*tab, "Qun-7"), 0));
        const QImage image = tab->listView()->viewport()->grab().toImage();
        // Columns of the summary line's lower half, from the right: background, the mark, the gap.
        const QColor background = image.pixelColor(rect.right() - 1, rect.bottom() - 2);
        const auto inked = [&](int x) {
            for (int y = rect.center().y() + 2; y < rect.bottom() - 4; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                        + qAbs(c.blue() - background.blue())
                    > 90)
                    return true;
            }
            return false;
        };
        int x = rect.right();
        while (x > rect.left() && !inked(x))
            --x;
        const int markRight = x;
        while (x > rect.left() && inked(x))
            --x;
        QVERIFY(markRight - x >= 6 && markRight - x <= 16);
        int gap = 0;
        while (x > rect.left() && !inked(x)) {
            --x;
            ++gap;
        }
        image.save(QDir::currentPath() + QStringLiteral("/chatlist-muted-row.png"));
        QVERIFY2(gap >= 4, qPrintable(QStringLiteral("%1 blank columns before the mark").arg(gap)));
    }

    // The conversation named at start ("dialogId=") opens once the first list is in.
    void startupConversationOpens()
    {
        services->startupId = QStringLiteral("alice@a.vk");
        auto tab = makeTab();
        QTRY_VERIFY_WITH_TIMEOUT(
            tab->currentChatItem() && tab->currentChatItem()->dialogId == QStringLiteral("alice@a.vk"),
            60000);
    }

    void receivedMessageMovesItsRowToTheTopWithOneUnread()
    {
        auto tab = makeTab();
        services->receive(QStringLiteral("alice@a.vk"), 1000);
        // Below the pinned row, above every other.
        QCOMPARE(rowOf(*tab, "alice@a.vk"), 1);
        CWQChatListItem* alice = tab->model()->item(1);
        QCOMPARE(alice->unReadCount, 1u);
        QVERIFY(services->calls.contains("sound"));
        QCOMPARE(tab->unreadBadge()->unreadCount(), 3);
        QCOMPARE(tab->unreadList().first()->dialogId, QStringLiteral("alice@a.vk"));

        // A muted or already read message makes no sound.
        services->calls.clear();
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_USERMESSAGE_RECV, 0, QString(),
            { { "dialogId", "Qun-9" }, { "mute", 1 }, { "beenRead", 0 } });
        QVERIFY(!services->calls.contains("sound"));
        // The same message on another platform only has that platform recounted.
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat + 1, WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            QString(), { { "dialogId", "x@b.vk" }, { "mute", 0 }, { "beenRead", 0 } });
        QVERIFY(services->calls.contains(QStringLiteral("recount:%1").arg(kPlat + 1)));
        QVERIFY(services->calls.contains("flash"));
        QCOMPARE(order(*tab).size(), 4);
    }

    void openingClearsTheUnreadCountAndSavesTheReadMark()
    {
        auto tab = makeTab();
        const int row = rowOf(*tab, "bob@a.vk");
        QVERIFY(tab->openChatRow(row, false));
        QCOMPARE(tab->currentChatItem()->dialogId, QStringLiteral("bob@a.vk"));
        QCOMPARE(tab->currentChatItem()->unReadCount, 0u);
        QVERIFY(services->calls.contains("read:bob@a.vk"));
        QCOMPARE(tab->unreadBadge()->unreadCount(), 0);
        QVERIFY(tab->unreadList().isEmpty());
        QVERIFY(services->calls.contains("noblink"));
        auto* page = qobject_cast<CWQPersonalChat*>(tab->pages()->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->getChatItem(), static_cast<CWQModelChatItem*>(tab->currentChatItem()));
        // Clicking the open row again changes nothing; the page is kept for the row.
        QVERIFY(!tab->openChatRow(row, false));
        tab->openChatRow(rowOf(*tab, "alice@a.vk"), false);
        tab->openChatRow(rowOf(*tab, "bob@a.vk"), false);
        QCOMPARE(tab->pages()->currentWidget(), page);
        // Stepping with the keys stops at both ends.
        tab->openChatRow(0, false);
        tab->selectAdjacentChat(false);
        QCOMPARE(tab->currentChatRow(), 0);
        tab->openChatRow(3, false);
        tab->selectAdjacentChat(true);
        QCOMPARE(tab->currentChatRow(), 3);
    }

    void failedUploadMarksItsRow()
    {
        UploadPaneServices pane;
        CWQChatPaneServices::install(&pane);
        auto restore = qScopeGuard([] { CWQChatPaneServices::install(nullptr); });
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "bob@a.vk"), false);
        auto* view = qobject_cast<CWQChatDetailView*>(tab->currentChatPage()->chatPane());
        QVERIFY(view);
        // The pane follows uploads once its page has loaded.
        QSignalSpy loaded(view->view(), &WebkitWidget::signalWebkitInitFinished);
        if (view->view()->mainFrame()->findFirstElement(QStringLiteral("#id_body")).isNull())
            QVERIFY(loaded.wait(30000));
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(picture));
        view->addPendingAttachments({ qMakePair(picture, 0) });
        view->on_btnSend_clicked();
        QCOMPARE(pane.posted.size(), 1);
        // The message is the row's last, as the store has it after the send.
        const quint64 id = quint64(view->messages().last()->id);
        services->rows[QStringLiteral("bob@a.vk")].msgId = id;
        tab->requestChatItem(QStringLiteral("bob@a.vk"), false);
        QCOMPARE(tab->currentChatItem()->msgId, id);

        CWQNotifyCenter::instance()->wqNotifyResource(
            kPlat, pane.posted.first().resourceId, -1, { { QStringLiteral("x"), 1 } });
        QTRY_COMPARE(int(view->messages().last()->sendingState), -2);
        QCoreApplication::processEvents();
        CWQChatListItem* row = tab->model()->item(rowOf(*tab, "bob@a.vk"));
        QCOMPARE(int(row->sendingState), -2);
        QVERIFY(CWQChatItemDelegate::markerText(row).contains(QLatin1String(" ! ")));
    }

    void namesShowAsText_data()
    {
        const QString markup = QStringLiteral("<img src=\"qrc:/images/chat_persional.png\" width=\"331\" "
                                              "height=\"304\">");
        QTest::addColumn<int>("dialogType");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("person, escaped") << 2 << markup.toHtmlEscaped();
        QTest::newRow("public account") << 4 << markup;
    }

    // A name that is, or whose escape would turn back into, mark-up stays its own text in the
    // page header: shown as it is stored, neither drawn nor unescaped.
    void namesShowAsText()
    {
        QFETCH(int, dialogType);
        QFETCH(QString, storedName);
        CWQModelChatItem odd = row(QStringLiteral("odd@a.vk"), storedName, 5000, dialogType);
        services->rows.insert(odd.dialogId, odd);
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "odd@a.vk"), false);
        auto* name = tab->currentChatPage()->findChild<CWQLabel*>(QStringLiteral("personalName"));
        QVERIFY(name);
        QTRY_COMPARE(name->fullText(), storedName);
        QVERIFY2(name->sizeHint().height() < 60, qPrintable(QString::number(name->sizeHint().height())));
    }

    // A name from the server shows in one form wherever the list shows it: the row, the page
    // header, the window title, and the organisation's name over the list; markup as typed,
    // nothing invisible.
    void oneNameFormEverywhere()
    {
        const QString typed = QString::fromUtf8("RD <b>&amp;\u200b @name@\u202e");
        const QString shown = QStringLiteral("RD <b>&amp; @name@");
        services->orgName = QString::fromUtf8("<img src=\"qrc:/images/chat_persional.png\">\u2067Org");
        services->rows.insert(QStringLiteral("odd@a.vk"), row(QStringLiteral("odd@a.vk"), typed, 5000));
        QWidget window;
        services->window = &window;
        auto tab = makeTab();
        CWQChatListItem* item = tab->model()->item(rowOf(*tab, "odd@a.vk"));
        item->changeMask |= CWQChatListItem::NameChanged;
        CWQChatItemDelegate::refreshTexts(item);
        QCOMPARE(item->shownName, shown);
        tab->openChatRow(rowOf(*tab, "odd@a.vk"), false);
        auto* header = tab->currentChatPage()->findChild<CWQLabel*>(QStringLiteral("personalName"));
        QVERIFY(header);
        QTRY_COMPARE(header->fullText(), shown);
        QCOMPARE(window.windowTitle(), shown);
        QCOMPARE(tab->orgLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tab->orgLabel()->text(), QStringLiteral("<img src=\"qrc:/images/chat_persional.png\">Org"));
    }

    // A name of invisible characters alone is never shown empty: the account's number stands
    // in, in the row, the page header and the window title.
    void aNameOfNothingVisibleShowsTheNumber()
    {
        services->rows.insert(QStringLiteral("10001@a.vk"),
            row(QStringLiteral("10001@a.vk"), QString::fromUtf8("\u3164\u200b\u3164"), 5000));
        QWidget window;
        services->window = &window;
        auto tab = makeTab();
        CWQChatListItem* item = tab->model()->item(rowOf(*tab, "10001@a.vk"));
        item->changeMask |= CWQChatListItem::NameChanged;
        CWQChatItemDelegate::refreshTexts(item);
        QCOMPARE(item->shownName, QStringLiteral("10001"));
        tab->openChatRow(rowOf(*tab, "10001@a.vk"), false);
        auto* header = tab->currentChatPage()->findChild<CWQLabel*>(QStringLiteral("personalName"));
        QVERIFY(header);
        QTRY_COMPARE(header->fullText(), QStringLiteral("10001"));
        QCOMPARE(window.windowTitle(), QStringLiteral("10001"));
    }

    // Inside the main window the list is a page of its stack: opening a conversation from
    // elsewhere turns to the Chat page rather than showing it over the current one.
    void openingFromAnotherTabTurnsToTheChatPage()
    {
        // The program's hooks, with the list's services still the test's.
        CWQChatSubsystem::install();
        CWQChatListServices::install(services.get());
        CWQMainTabWindow window;
        services->window = &window;
        window.resize(900, 600);
        window.show();
        auto* list = static_cast<CWQChatlistTab*>(window.chatlistTab());
        // The badges in the window's buttons: shown with a count, hidden at 0.
        QVERIFY(list->unreadBadge()->isVisible());
        QVERIFY(!list->invitationBadge()->isVisible());
        window.on_tabbtnOrg_clicked();
        QWidget* other = window.ui->stackedWidget->currentWidget();
        QVERIFY(other != window.chatlistTab());
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0,
            QStringLiteral("bob@a.vk"), { { "dialogType", 2 }, { "isVerified", true } });
        QCOMPARE(window.ui->stackedWidget->currentWidget(), window.chatlistTab());
        QVERIFY(window.ui->tabbtnChat->isChecked());
        QVERIFY(!other->isVisible());
        QCOMPARE(list->currentChatItem()->dialogId, QStringLiteral("bob@a.vk"));
    }

    void thePeersPhotoOpensTheirCard()
    {
        auto tab = makeTab();
        QVERIFY(tab->openChatRow(rowOf(*tab, "bob@a.vk"), false));
        auto* page = qobject_cast<CWQPersonalChat*>(tab->pages()->currentWidget());
        QVERIFY(page);
        QStringList opened;
        CWQShellHooks::instance().showPersonalCard = [&opened](const QString& id) { opened << id; };
        auto* photo = page->findChild<QPushButton*>(QStringLiteral("personalPhoto"));
        QVERIFY(photo);
        photo->click();
        CWQShellHooks::instance().showPersonalCard = nullptr;
        QCOMPARE(opened, QStringList { QStringLiteral("bob@a.vk") });
    }

    void groupMissingFromTheStoreLosesItsRow()
    {
        auto tab = makeTab();
        services->rows.remove(QStringLiteral("Qun-9")); // the store no longer has the group
        QVERIFY(tab->openChatRow(rowOf(*tab, "Qun-9"), false));
        // Told from the event loop, once the list is done with the row.
        QVERIFY(services->boxes.isEmpty());
        QTRY_COMPARE(services->boxes, QStringList({ "This chat is not exist" }));
        QCOMPARE(rowOf(*tab, "Qun-9"), -1);
        QVERIFY(!tab->currentChatItem());
        QCOMPARE(tab->pages()->currentWidget()->metaObject()->className(), "CWQNoChat");
    }

    void openingAConversationByItsId()
    {
        auto tab = makeTab();
        auto open = [](const QString& id, const QString& name) {
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0, id,
                { { "dialogId", id }, { "dialogType", 2 }, { "name", name }, { "resId", "" },
                    { "isVerified", false } });
        };
        // A person the user may not write to: the refusal, and no row.
        services->mayOpen = false;
        services->refusal = QStringLiteral("No Authorization");
        open(QStringLiteral("eve@a.vk"), QStringLiteral("Eve"));
        QCOMPARE(services->boxes, QStringList({ "No Authorization" }));
        QCOMPARE(rowOf(*tab, "eve@a.vk"), -1);
        // Allowed: a row of the list's own, opened, its name asked from the server.
        services->mayOpen = true;
        open(QStringLiteral("eve@a.vk"), QString());
        QCOMPARE(tab->currentChatItem()->dialogId, QStringLiteral("eve@a.vk"));
        QVERIFY(!tab->currentChatItem()->isStored);
        QVERIFY(services->calls.contains("who:eve@a.vk"));
        // By id, as a link or the command line names it.
        emit CWQNotifyCenter::instance()->notifyRefresh(
            kPlat, WQNR::NOTIFY_OPEN_CHAT_FROM_WEB, 0, "Qun-77", {});
        QCOMPARE(services->boxes.last(), QStringLiteral("You are not in the group, please join."));
        emit CWQNotifyCenter::instance()->notifyRefresh(
            kPlat, WQNR::NOTIFY_OPEN_CHAT_FROM_WEB, 0, "bob@a.vk", {});
        QCOMPARE(tab->currentChatItem()->dialogId, QStringLiteral("bob@a.vk"));
    }

    void forwardingAFavouriteOrANotice()
    {
        auto tab = makeTab();
        QVariantMap shown;
        QObject guard;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &guard,
            [&shown](qulonglong, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& map) {
                if (type == WQNR::NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD)
                    shown = map;
            });
        auto forward = [](int sourceType, const QString& to) {
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_FORWARD_MSG, 0, QString(),
                { { "dialogId", to }, { "dialogType", 2 }, { "msgId", 7 }, { "sourceType", sourceType },
                    { "name", "Frank" }, { "noticeUniId", "n-1" } });
        };
        // A notice missing from the store sends nothing.
        forward(2, QStringLiteral("bob@a.vk"));
        QVERIFY(services->calls.filter("send:").isEmpty());
        QVERIFY(shown.isEmpty());
        // A favourite to a person without a row: sent, the row made and stored, the pane told.
        forward(1, QStringLiteral("frank@a.vk"));
        QCOMPARE(services->calls.filter("send:"), QStringList({ "send:frank@a.vk:7:favourite 7:1" }));
        QVERIFY(services->calls.contains("store:frank@a.vk"));
        QCOMPARE(shown.value("msgId").toULongLong(), 42u);
        QVERIFY(rowOf(*tab, "frank@a.vk") >= 0);
        QVERIFY(tab->model()->item(rowOf(*tab, "frank@a.vk"))->isStored);
    }

    void groupInvitationRows()
    {
        CWQModelChatItem invite = row(QStringLiteral("Qun-5"), QStringLiteral("Invited group"), 5000, 0);
        invite.isGroupInvite = 1;
        services->rows.insert(invite.dialogId, invite);
        auto tab = makeTab();
        QVERIFY(tab->openChatRow(rowOf(*tab, "Qun-5"), false));
        QVERIFY(!tab->currentChatItem()); // never opened as a chat
        auto reply = [](int answer) {
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat,
                WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED, 0, QString(),
                { { "dialogId", "Qun-5" }, { "reply", answer } });
        };
        reply(0); // taken: the group opens
        QCOMPARE(tab->currentChatItem()->dialogId, QStringLiteral("Qun-5"));
        QVERIFY(!tab->currentChatItem()->isGroupInvite);
        services->rows[QStringLiteral("Qun-5")].isGroupInvite = 1;
        tab->requestChatItem(QStringLiteral("Qun-5"), false);
        reply(1); // declined: the row goes
        QCOMPARE(rowOf(*tab, "Qun-5"), -1);
    }

    // Once accepted, the row no longer reads as the invitation.
    void anAcceptedInvitationLeavesItsText()
    {
        CWQModelChatItem invite = row(QStringLiteral("Qun-7"), QStringLiteral("Invited group"), 5000, 0);
        invite.isGroupInvite = 1;
        invite.lastChat = QStringLiteral("王伟邀请你加入群");
        services->rows.insert(invite.dialogId, invite);
        auto tab = makeTab();
        QCOMPARE(tab->model()->item(rowOf(*tab, "Qun-7"))->lastChat, invite.lastChat);
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED,
            0, QString(), { { "dialogId", "Qun-7" }, { "reply", 0 } });
        const CWQChatListItem* shown = tab->model()->item(rowOf(*tab, "Qun-7"));
        QVERIFY(!shown->isGroupInvite);
        QVERIFY(shown->lastChat.isEmpty());
    }

    void rowTexts_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("noticeType");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<int>("sendingState");
        QTest::addColumn<QString>("mutedCount");
        QTest::addColumn<QString>("marker");
        QTest::newRow("muted with unread") << 3 << true << 0 << false << 0 << "[3slip]"
                                           << "";
        QTest::newRow("muted, read") << 0 << true << 0 << false << 0 << ""
                                     << "";
        QTest::newRow("mention and draft") << 2 << false << 1 << true << 0 << ""
                                           << "[@Me][draft]";
        QTest::newRow("reply") << 1 << false << 2 << false << 0 << ""
                               << "[Reply]";
        QTest::newRow("mention gone once read") << 0 << false << 1 << false << 0 << ""
                                                << "";
        QTest::newRow("failed send") << 0 << false << 0 << false << -2 << ""
                                     << " ! ";
    }
    void rowTexts()
    {
        QFETCH(int, unread);
        QFETCH(bool, muted);
        QFETCH(int, noticeType);
        QFETCH(bool, draft);
        QFETCH(int, sendingState);
        CWQChatListItem item(row(QStringLiteral("x@a.vk"), QStringLiteral("X"), 1));
        item.unReadCount = quint32(unread);
        item.forbidSmsDown = muted ? 1 : 0;
        item.noticeType = qint8(noticeType);
        item.shouldShowDraft = draft ? 1 : 0;
        item.sendingState = sendingState;
        QTEST(CWQChatItemDelegate::mutedCountText(&item), "mutedCount");
        QTEST(CWQChatItemDelegate::markerText(&item), "marker");
        if (unread == 0)
            QCOMPARE(item.noticeType, qint8(0));
        // Texts are made only for what changed; a painted row keeps them.
        CWQChatItemDelegate::refreshTexts(&item);
        QCOMPARE(item.shownName, QStringLiteral("X"));
        QCOMPARE(item.changeMask, 0u);
        item.name = QStringLiteral("Y");
        CWQChatItemDelegate::refreshTexts(&item);
        QCOMPARE(item.shownName, QStringLiteral("X"));
    }

    void thousandsOfRowsAreOnlyPainted()
    {
        for (int i = 0; i < 3000; ++i)
            services->rows.insert(QStringLiteral("p%1@a.vk").arg(i),
                row(QStringLiteral("p%1@a.vk").arg(i), QStringLiteral("Person %1").arg(i),
                    quint64(10000 + i)));
        auto tab = makeTab();
        QCOMPARE(tab->model()->rowCount(), 3004);
        const int childrenBefore = tab->listView()->viewport()->findChildren<QWidget*>().size();
        QScrollBar* bar = tab->listView()->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep() * 40) {
            bar->setValue(value);
            tab->listView()->viewport()->repaint();
        }
        // No widget per row: the viewport holds no more children than before scrolling.
        QCOMPARE(tab->listView()->viewport()->findChildren<QWidget*>().size(), childrenBefore);
        QVERIFY(!tab->listView()->indexWidget(tab->model()->index(0, 0)));
        // A row painted once keeps its texts until its record changes.
        bar->setValue(0);
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        tab->listView()->viewport()->repaint();
        QCOMPARE(tab->listView()->visualRect(tab->model()->index(0, 0)).height(), scaledPixels(60));
        QCOMPARE(tab->model()->item(0)->changeMask, 0u);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name") << "Bob" << QStringList({ "bob@a.vk" });
        QTest::newRow("chinese name") << "张" << QStringList({ "carol@a.vk" });
        QTest::newRow("pinyin") << "zhangsan" << QStringList({ "carol@a.vk" });
        QTest::newRow("pinyin part, any case") << "Li" << QStringList({ "alice@a.vk" });
        QTest::newRow("nothing") << "xyz" << QStringList();
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "alice@a.vk"), false);
        tab->searchBox()->setText(text);
        // Searching leaves the open conversation.
        QVERIFY(!tab->currentChatItem());
        QVERIFY(tab->searchModel());
        QStringList ids;
        for (int row = 0; row < tab->searchModel()->rowCount(); ++row)
            ids << tab->searchModel()->item(row)->dialogId;
        QCOMPARE(ids, found);
        if (found.isEmpty()) {
            QCOMPARE(tab->listPages()->currentWidget()->objectName(), QStringLiteral("searchNoResult"));
            tab->searchBox()->setText(QStringLiteral("Bob")); // a search with matches shows them again
            QCOMPARE(tab->listPages()->currentWidget(), static_cast<QWidget*>(tab->searchView()));
            found = QStringList({ "bob@a.vk" });
        }
        // Enter opens the selected result and ends search mode.
        QTest::keyClick(tab->searchBox(), Qt::Key_Return);
        QTRY_VERIFY(tab->currentChatItem());
        QCOMPARE(tab->currentChatItem()->dialogId, found.first());
        QVERIFY(tab->searchBox()->text().isEmpty());
        QVERIFY(!tab->searchView());
        QCOMPARE(tab->listPages()->currentWidget(), static_cast<QWidget*>(tab->listView()));
    }

    void pinAndUnpinFromTheRowMenu()
    {
        auto tab = makeTab();
        std::unique_ptr<QMenu> menu(tab->buildChatItemMenu(rowPoint(*tab, "alice@a.vk")));
        QVERIFY(menu);
        QVERIFY(menuAction(menu.get(), "Remove chat"));
        menuAction(menu.get(), "Set top")->trigger();
        QVERIFY(services->calls.contains("top:alice@a.vk"));
        // Above every unpinned row, and above the older pinned one.
        QCOMPARE(order(*tab), QStringList({ "alice@a.vk", "carol@a.vk", "bob@a.vk", "Qun-9" }));

        menu.reset(tab->buildChatItemMenu(rowPoint(*tab, "alice@a.vk")));
        menuAction(menu.get(), "Cancel top")->trigger();
        QVERIFY(services->calls.contains("untop:alice@a.vk"));
        QCOMPARE(order(*tab), QStringList({ "carol@a.vk", "bob@a.vk", "Qun-9", "alice@a.vk" }));
    }

    void pinNotificationsTakeTheServersValue()
    {
        auto tab = makeTab();
        auto push = [](const QString& id, int value) {
            QVariantHash pins;
            pins.insert(id, value);
            emit CWQNotifyCenter::instance()->notifyRefresh(
                kPlat, WQNR::NOTIFY_REFRESH_NOTIFY_TOP_DIALOG, 0, QString(), { { "updateChatList", pins } });
        };
        push(QStringLiteral("carol@a.vk"), 2); // still pinned: a flip would unpin it
        QCOMPARE(tab->model()->item(rowOf(*tab, "carol@a.vk"))->topFlag, qint8(1));
        push(QStringLiteral("alice@a.vk"), 1);
        QCOMPARE(rowOf(*tab, "alice@a.vk"), 0);
        push(QStringLiteral("alice@a.vk"), 1); // repeated: nothing moves
        QCOMPARE(rowOf(*tab, "alice@a.vk"), 0);
        push(QStringLiteral("carol@a.vk"), 0);
        QCOMPARE(order(*tab), QStringList({ "alice@a.vk", "bob@a.vk", "Qun-9", "carol@a.vk" }));
    }

    // The row menu and its question as the user meets them: the answer given after a forced
    // sign-out took the list away does nothing; given while the list stays, it removes.
    void removeAnsweredAfterTheListWent_data()
    {
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("list stays") << false;
        QTest::newRow("forced sign-out") << true;
    }
    void removeAnsweredAfterTheListWent()
    {
        QFETCH(bool, signedOut);
        services->realBoxes = true;
        auto tab = makeTab();
        tab->on_listViewChat_customContextMenuRequested(rowPoint(*tab, "alice@a.vk"));
        QPointer<QMenu> menu;
        QTRY_VERIFY(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QAction* remove = menuAction(menu, "Remove chat");
        QVERIFY(remove);
        remove->trigger();
        menu->close();
        QPointer<QDialog> box;
        QTRY_VERIFY(box = qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        QVERIFY(services->boxes.last().contains("Alice"));
        if (signedOut)
            tab.reset();
        if (box)
            box->accept();
        QTRY_VERIFY(!menu);
        QCOMPARE(services->calls.contains("remove:alice@a.vk"), !signedOut);
        if (!signedOut)
            QCOMPARE(rowOf(*tab, "alice@a.vk"), -1);
    }

    // The open conversation gets a message while the window is not active, so its unread
    // count stays; leaving it, by a switch or by quitting, keeps the typed text all the same.
    void theDraftIsKeptWhenAMessageArrivesUnseen_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("switching away") << false;
        QTest::newRow("quitting") << true;
    }
    void theDraftIsKeptWhenAMessageArrivesUnseen()
    {
        QFETCH(bool, quit);
        UploadPaneServices pane;
        CWQChatPaneServices::install(&pane);
        auto restore = qScopeGuard([] { CWQChatPaneServices::install(nullptr); });
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "alice@a.vk"), false);
        auto* view = qobject_cast<CWQChatDetailView*>(tab->currentChatPage()->chatPane());
        QVERIFY(view);
        QTest::keyClicks(view->inputBox(), QStringLiteral("half a thought"));
        services->receive(QStringLiteral("alice@a.vk"), 3000);
        pane.readMarks.clear();
        QVERIFY(tab->currentChatItem()->unReadCount > 0);
        if (quit)
            tab->onMainWindowQuit();
        else
            tab->openChatRow(rowOf(*tab, "bob@a.vk"), false);
        QCOMPARE(pane.drafts, QStringList { QStringLiteral("half a thought") });
        // What arrived unseen is not marked read by leaving.
        QVERIFY(!pane.readMarks.contains(QStringLiteral("alice@a.vk")));
    }

    // With several organisations the badge of the others' unread messages covers a corner of
    // the switch button; a click on either opens the switcher.
    void theOtherOrganisationsBadgeOpensTheSwitcher_data()
    {
        QTest::addColumn<bool>("onBadge");
        QTest::newRow("button") << false;
        QTest::newRow("badge") << true;
    }
    void theOtherOrganisationsBadgeOpensTheSwitcher()
    {
        QFETCH(bool, onBadge);
        services->platforms = 2;
        CWQChatListWidgets::instance().createOrgSwitch = [] { return new QLabel(QStringLiteral("orgs")); };
        auto restore = qScopeGuard([] { CWQChatListWidgets::instance().createOrgSwitch = nullptr; });
        // The main window places the button and the badge; the tab deletes them.
        QWidget holder;
        auto tab = makeTab();
        tab->orgSwitchButton()->setParent(&holder);
        tab->otherPlatBadge()->setParent(&holder);
        holder.show();
        QWidget* target = onBadge ? static_cast<QWidget*>(tab->otherPlatBadge()) : tab->orgSwitchButton();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QPointer<QMenu> menu;
        QTRY_VERIFY(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QVERIFY(menu->findChild<QLabel*>());
        menu->close();
        QTRY_VERIFY(!menu);
    }

    // The row menu closes when its row goes (a group dismissed, a contact deleted elsewhere):
    // its entries name a conversation no longer listed. Another row going leaves it open.
    void theRowMenuClosesWhenItsRowGoes()
    {
        auto tab = makeTab();
        tab->on_listViewChat_customContextMenuRequested(rowPoint(*tab, "Qun-9"));
        QPointer<QMenu> menu;
        QTRY_VERIFY(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        const auto push = [](WQNR::NOTIFY_TYPE type, const QVariantMap& data) {
            emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, type, 0, QString(), data);
        };
        push(WQNR::NOTIFY_REFRESH_DELETE_CONTACT,
            { { "updateChatList", true }, { "contactUniId", "bob@a.vk" } });
        QCOMPARE(rowOf(*tab, "bob@a.vk"), -1);
        QVERIFY(menu && menu->isVisible());
        push(WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS, { { "dialogId", "Qun-9" } });
        QCOMPARE(rowOf(*tab, "Qun-9"), -1);
        QTRY_VERIFY(menu.isNull());
    }

    void removeAsksFirstAndActsOnItsConversation()
    {
        auto tab = makeTab();
        std::unique_ptr<QMenu> menu(tab->buildChatItemMenu(rowPoint(*tab, "alice@a.vk")));
        QAction* remove = menuAction(menu.get(), "Remove chat");
        // While the menu is open a message moves another row into alice's place.
        const int aliceRow = rowOf(*tab, "alice@a.vk");
        services->receive(QStringLiteral("bob@a.vk"), 50);
        services->rows[QStringLiteral("Qun-9")].lastTime = 10;
        tab->requestChatItem(QStringLiteral("Qun-9"), false);
        QVERIFY(rowOf(*tab, "alice@a.vk") != aliceRow);

        services->confirmAnswer = false;
        remove->trigger();
        QCOMPARE(services->boxes.size(), 1);
        QVERIFY(services->boxes.first().contains("Alice"));
        QCOMPARE(order(*tab).size(), 4); // declined: nothing goes

        services->confirmAnswer = true;
        remove->trigger();
        QVERIFY(services->calls.contains("remove:alice@a.vk"));
        QCOMPARE(rowOf(*tab, "alice@a.vk"), -1);
        QCOMPARE(order(*tab).size(), 3);

        // The notice conversation has no Remove entry and is pinned only locally.
        services->rows.insert(QStringLiteral("DIALOGID_NOTICE"), row("DIALOGID_NOTICE", "Notices", 5, -3));
        tab->requestChatItem(QStringLiteral("DIALOGID_NOTICE"), false);
        menu.reset(tab->buildChatItemMenu(rowPoint(*tab, "DIALOGID_NOTICE")));
        QVERIFY(!menuAction(menu.get(), "Remove chat"));
        menuAction(menu.get(), "Set top")->trigger();
        QVERIFY(services->calls.contains("localtop:DIALOGID_NOTICE:1"));
        QVERIFY(!services->calls.contains("top:DIALOGID_NOTICE"));
    }

    void removingAPinnedCurrentRowUnpinsItAndOpensTheNext()
    {
        auto tab = makeTab();
        tab->openChatRow(0, false); // carol, pinned
        std::unique_ptr<QMenu> menu(tab->buildChatItemMenu(rowPoint(*tab, "carol@a.vk")));
        menuAction(menu.get(), "Remove chat")->trigger();
        QVERIFY(services->calls.indexOf("untop:carol@a.vk") < services->calls.indexOf("remove:carol@a.vk"));
        QCOMPARE(tab->currentChatItem()->dialogId, QStringLiteral("bob@a.vk"));
    }

    // The total moves by each changed row's share; rows that leave are counted out of it.
    void unreadTotalStaysTrueAsRowsChangeAndLeave()
    {
        auto tab = makeTab();
        QCOMPARE(tab->unreadBadge()->unreadCount(), 2);
        services->receive(QStringLiteral("alice@a.vk"), 1000);
        services->receive(QStringLiteral("alice@a.vk"), 1001);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 4);
        // The same row again with nothing new: the total stays.
        tab->requestChatItem(QStringLiteral("alice@a.vk"), false);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 4);
        emit CWQNotifyCenter::instance()->notifyRefresh(
            kPlat, WQNR::NOTIFY_REFRESH_CONVGROUP_EXIT, 0, QString(), { { "dialogId", "bob@a.vk" } });
        QCOMPARE(rowOf(*tab, "bob@a.vk"), -1);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 2);
        services->receive(QStringLiteral("carol@a.vk"), 1002);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 3);
        QCOMPARE(services->calls.filter("total:").last(), QStringLiteral("total:3"));
    }

    void unreadTotalFollowsTheMuteState()
    {
        auto tab = makeTab();
        QCOMPARE(tab->unreadBadge()->unreadCount(), 2);
        // Muted by a row refresh: the total drops at once.
        services->rows[QStringLiteral("bob@a.vk")].forbidSmsDown = 1;
        tab->requestChatItem(QStringLiteral("bob@a.vk"), false);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 0);
        QVERIFY(tab->unreadList().isEmpty());
        // Unmuting the group through its settings counts its three messages again.
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_CONVGROUP_MODIFYDATA, 0,
            QString(), { { "dialogId", "Qun-9" }, { "dataType", 1 }, { "forbidSmsDown", 0 } });
        QCOMPARE(tab->unreadBadge()->unreadCount(), 3);
        QCOMPARE(tab->unreadList().first()->dialogId, QStringLiteral("Qun-9"));
        // Read on another device.
        emit CWQNotifyCenter::instance()->notifyRefresh(
            kPlat, WQNR::NOTIFY_REFRESH_NOTIFY_DIALOG_BEEN_READ, 0, QString(), { { "dialogId", "Qun-9" } });
        QCOMPARE(tab->unreadBadge()->unreadCount(), 0);
        QCOMPARE(
            services->calls.filter("total:").last(), QStringLiteral("total:0")); // kept with the platform
        // The next-unread jump still stops at a muted row with messages.
        services->rows[QStringLiteral("bob@a.vk")].unReadCount = 4;
        tab->requestChatItem(QStringLiteral("bob@a.vk"), false);
        QCOMPARE(tab->unreadBadge()->unreadCount(), 0);
        tab->scrollToNextUnread();
    }

    void publicAccountPageWithItsMenu()
    {
        // The account's own web server may take the session; other hosts and schemes may not.
        struct OwnServer : CWQPlatformDirectory {
            QString getWebBaseUrl(quint64 uPlatId) const override
            {
                return uPlatId == kPlat ? QStringLiteral("http://example.test/") : QString();
            }
        } ownServer;
        CWQPlatformDirectory::install(&ownServer);
        auto restore = qScopeGuard([] { CWQPlatformDirectory::install(nullptr); });
        CWQModelChatItem account = row(QStringLiteral("pa-1@a.vk"), QStringLiteral("Service desk"), 900, 3);
        const QVariantMap definition
            = json("{'errcode':0,'menu':{'button':[ {'name':'Ask','type':'click','key':'ASK_KEY'}, "
                   "{'name':'More','sub_button':[{'name':'Site','type':'view','url':'http://example.test/"
                   "a','flag':1}, {'name':'Feedback','type':'input'}]}, "
                   "{'name':'Plain','type':'view','url':'http://example.test/b'}, {'name':'Nothing'}]}}");
        account.menuJson = QString::fromUtf8(QJsonDocument::fromVariant(definition).toJson());
        services->rows.insert(account.dialogId, account);
        services->hasLoginName = true;
        services->loginName = QStringLiteral("servicedesk");
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "pa-1@a.vk"), false);
        auto* page = qobject_cast<CWQSpokenChat*>(tab->pages()->currentWidget());
        QVERIFY(page);
        QVERIFY(!services->calls.contains("menu:pa-1@a.vk")); // the cached menu is used
        const auto buttons = page->menuBar()->findChildren<CWQGongHaoButton*>();
        QCOMPARE(buttons.size(), 4);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Ask"));
        QVERIFY(buttons.at(1)->menu());
        QCOMPARE(buttons.at(1)->menu()->actions().size(), 2);

        services->calls.clear();
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(services->calls, QStringList({ "click:servicedesk:ASK_KEY" }));
        services->calls.clear();
        buttons.at(1)->menu()->actions().at(0)->trigger();
        buttons.at(1)->menu()->actions().at(1)->trigger();
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QTest::mouseClick(buttons.at(3), Qt::LeftButton);
        QCOMPARE(services->calls,
            QStringList({ "web:100:http://example.test/a", "feedback", "web:0:http://example.test/b" }));
        services->calls.clear();
        page->onBtnClicked(QStringLiteral("view"), QStringLiteral("http://elsewhere.test/a"), 1);
        page->onBtnClicked(QStringLiteral("view"), QStringLiteral("file:///etc/passwd"), 1);
        page->onBtnClicked(QStringLiteral("view"), QStringLiteral("javascript:alert(1)"), 0);
        QCOMPARE(services->calls, QStringList({ "web:0:http://elsewhere.test/a" }));

        // A menu answer for another account, or an empty one, changes nothing; this account's rebuilds.
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI,
            0, QStringLiteral("other@a.vk"), { { "menu", QVariantMap() } });
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI,
            0, QStringLiteral("pa-1@a.vk"), QVariantMap());
        QTRY_COMPARE(page->menuBar()->findChildren<CWQGongHaoButton*>().size(), 4);
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI,
            0, QStringLiteral("pa-1@a.vk"),
            json("{'menu':{'button':[{'name':'One','type':'click','key':'K'}]}}"));
        QTRY_COMPARE(page->menuBar()->findChildren<CWQGongHaoButton*>().size(), 1);
    }

    void publicAccountWithoutCachedMenuAsksTheServer()
    {
        services->rows.insert(QStringLiteral("pa-2@a.vk"), row("pa-2@a.vk", "Leave", 900, 4));
        services->rows[QStringLiteral("pa-2@a.vk")].searchName = QStringLiteral("QINGJIAGUANLI");
        auto tab = makeTab();
        tab->openChatRow(rowOf(*tab, "pa-2@a.vk"), false);
        auto* page = qobject_cast<CWQSpokenChat*>(tab->pages()->currentWidget());
        QVERIFY(page);
        QVERIFY(services->calls.contains("menu:pa-2@a.vk"));
        QVERIFY(services->calls.contains("spokesperson:pa-2@a.vk"));
        // A work-bench application: every button only says it is not on this client yet.
        emit CWQNotifyCenter::instance()->notifyRefresh(kPlat, WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI,
            0, QStringLiteral("pa-2@a.vk"),
            json("{'menu':{'button':[{'name':'Apply','sub_button':[{'name':'x','type':'click'}]}]}}"));
        const auto buttons = page->menuBar()->findChildren<CWQGongHaoButton*>();
        QCOMPARE(buttons.size(), 1);
        QVERIFY(!buttons.first()->menu());
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QCOMPARE(services->boxes, QStringList({ "PC is developing, please wait..." }));
        CWQChatListServices::workAppDialogs().clear();
    }
};

VK_TEST_MAIN(TestChatList)
#include "tst_chatlist.moc"
