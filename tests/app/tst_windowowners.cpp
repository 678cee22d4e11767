// Windows that outlive what they point at, met as a user meets them: the program's own wiring,
// signed in on the local server, with the controller's main window. A notification removes a
// page, a pane or a button while a question, a strip or a menu of it is still open, and the
// open window is then used; under the sanitizers any use of what went is a failure.
#include "../shell/SignedInPlatform.h"
#include "app/CWQProgramWiring.h"
#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/CWQChatlistTab.h"
#include "chat/CWQGongHaoButton.h"
#include "chat/CWQSpokenChat.h"
#include "contacts/CWQColTableModel.h"
#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactListModel.h"
#include "core/CWQNotifyCenter.h"
#include "documents/CWQDocumentFileWidget.h"
#include "documents/CWQPicturePicker.h"
#include "documents/CWQPictureShowDialog.h"
#include "documents/tab/CWQDocAndFavListDlg.h"
#include "documents/tab/CWQDocmentModel.h"
#include "documents/tab/CWQDocmentTableView.h"
#include "documents/tab/CWQDocumentDelgate.h"
#include "documents/tab/CWQDocumentTableWidget.h"
#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupImageDialog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqNotice.h"
#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeDetail.h"
#include "notices/CWQNoticeListView.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeDetailShowWidget.h"
#include "protocol/packets/AudioPackets.h"
#include "protocol/packets/GroupPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/NoticePackets.h"
#include "records/NoticeRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "store/CKLConvGroupDB.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/NotifySpy.h"
#include "support/SaveOverAFile.h"
#include "support/VkTest.h"
#include "support/WhenUp.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWebFrame>

#include <functional>
#include <memory>

namespace {

const QString kAnna = QStringLiteral("10002@local.vokara");
const QString kNews = QStringLiteral("pa-news@local.vokara");

QWidget* messageBox()
{
    return qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
}

QWidget* popupMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Whether the object went; the test runs outside the event loop, which would otherwise carry
// out the deleteLater calls made here.
template <class T> bool gone(const QPointer<T>& object)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return object.isNull();
}

void pressOk(QWidget* box)
{
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnOKBase")), Qt::LeftButton);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWindowOwners : public QObject {
    Q_OBJECT

    CWQDeamonWidget* deamon() const { return CWQDeamonWidget::instance(); }
    CWQChatlistTab* chatTab() const
    {
        CWQMainTabWindow* window = deamon()->mainWindow();
        return window ? qobject_cast<CWQChatlistTab*>(window->chatlistTab()) : nullptr;
    }
    // Opens the conversation in the main window's list, as a click on its row does.
    CWQBaseChat* openConversation(const QString& dialogId, int dialogType, const QString& name)
    {
        CWQChatlistTab* tab = chatTab();
        deamon()->mainWindow()->on_tabbtnChat_clicked();
        if (!tab->selectChatItem(dialogId)) {
            int row = -1;
            tab->addNewChatItem(dialogId, qint8(dialogType), name, QString(), &row);
            tab->openChatRow(row, false);
        }
        return tab->currentChatPage();
    }
    // The organisation switcher's choice: the platform becomes current in a new main window.
    bool switchTo(quint64 uPlatId)
    {
        QPointer<CWQMainTabWindow> old = deamon()->mainWindow();
        CWQBuilder::instance()->setSelectedServer(uPlatId, false);
        return VkTest::waitUntil([&] { return gone(old) && deamon()->mainWindow(); })
            && QTest::qWaitForWindowExposed(deamon()->mainWindow());
    }
    // Takes the window's page away while its box is up, then presses OK on the box if it is
    // still there.
    std::unique_ptr<WhenUp> switchAwayOnTheBox(QPointer<QWidget>& page, bool& went)
    {
        return std::make_unique<WhenUp>(messageBox, [this, &page, &went](QWidget* box) {
            const QPointer<QWidget> up(box);
            went = switchTo(m_otherPlat) && VkTest::waitUntil([&] { return gone(page); });
            if (up)
                pressOk(up);
        });
    }
    // Saves over a file that exists on the road `save` opens: the road's file dialog gets the
    // file, and while the question whether to replace it is up, `away` takes the page away and
    // waits until it went; the question must go with it (one still up is confirmed). The file
    // must stay as it was, and nothing may touch what went (the sanitizers watch).
    bool savedOverWhileGoing(const std::function<void()>& save, const std::function<bool()>& away)
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("kept.png"));
        {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write("kept") != 4)
                return false;
        }
        bool went = false;
        WhenUp question(SaveOverAFile::question, [&](QWidget* box) {
            const QPointer<QWidget> up(box);
            // The question goes with what it asks for; one that stays is answered.
            went = away() && VkTest::waitUntil([&] { return gone(up); });
            if (up)
                SaveOverAFile::confirm(up);
        });
        WhenUp answer(
            SaveOverAFile::fileDialog, [&](QWidget* dialog) { SaveOverAFile::choose(dialog, target); });
        save();
        const bool asked = VkTest::waitUntil([&] { return question.done(); });
        if (!asked || !went)
            qWarning() << "replace question seen:" << asked << "page went:" << went;
        return asked && went && contentOf(target) == "kept";
    }
    // A group Anna makes with the user, with the demo picture sent into it as a file of
    // `mimeType`, and its page.
    CWQGroupChat* groupWithAFile(const QString& mimeType, quint64* qunId)
    {
        std::unique_ptr<LocalTestClient> anna = LocalTestClient::demoUser(m_server->port(), 1);
        if (!anna)
            return nullptr;
        const QVariantMap created = anna->request(PTCL_CONVGROUP_CREATE,
            { { QStringLiteral("name"), QStringLiteral("Pictures") },
                { QStringLiteral("userUniIdList"),
                    QStringList { m_server->data().accounts.first().userUniId } } });
        *qunId = created.value(QStringLiteral("qun")).toMap().value(QStringLiteral("id")).toULongLong();
        if (*qunId == 0)
            return nullptr;
        const QString dialogId = QStringLiteral("Qun-%1@local.vokara").arg(*qunId);
        CKLPtclSendInstantMessage file;
        file.userMessage = CWQModelUserMessage::newOutgoingMessage(dialogId, WQ::WQDILAOG_TYPE_CONVGROUP);
        file.userMessage->contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
        file.userMessage->mimeType = mimeType;
        file.userMessage->attachmentResId = QStringLiteral("demo-pic-1");
        file.userMessage->attachmentName = QStringLiteral("logo.png");
        if (!anna->request(file) || file.stateCode != 0)
            return nullptr;
        if (!VkTest::waitUntil([&] {
                return std::unique_ptr<CKLModelConvGroup>(CKLConvGroupDB::getGroupInfoOnly(m_plat, dialogId))
                    != nullptr;
            }))
            return nullptr;
        return qobject_cast<CWQGroupChat*>(openConversation(dialogId, 0, QString()));
    }
    // A file message from Anna in her conversation with the user, and its page.
    CWQBaseChat* conversationWithAFile(const QString& resId, CWQModelUserMessage** shown)
    {
        m_server->server()->resources().files().putResource(
            resId, "plan of the day\n", QStringLiteral("plan.txt"), QStringLiteral("text/plain"));
        std::unique_ptr<LocalTestClient> anna = LocalTestClient::demoUser(m_server->port(), 1);
        if (!anna)
            return nullptr;
        CKLPtclSendInstantMessage file;
        file.userMessage
            = CWQModelUserMessage::newOutgoingMessage(m_server->data().accounts.first().userUniId, 2);
        file.userMessage->message = QStringLiteral("plan.txt");
        file.userMessage->contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
        file.userMessage->mimeType = QStringLiteral("text/plain");
        file.userMessage->attachmentResId = resId;
        file.userMessage->attachmentName = QStringLiteral("plan.txt, 16 B");
        if (!anna->request(file) || file.stateCode != 0)
            return nullptr;
        CWQBaseChat* page = openConversation(kAnna, 2, QStringLiteral("Anna Becker"));
        auto* pane = page ? qobject_cast<CWQChatDetailView*>(page->chatPane()) : nullptr;
        if (!pane)
            return nullptr;
        *shown = nullptr;
        VkTest::waitUntil([&] {
            for (CWQModelUserMessage* message : pane->messages())
                if (message->attachmentResId == resId)
                    *shown = message;
            return *shown != nullptr;
        });
        return *shown ? page : nullptr;
    }
    // The list filled anew: every page goes; waits until `page` went.
    bool fillListAnew(const QPointer<QWidget>& page)
    {
        CWQChatListServices::instance()->getSortedChatItems(
            m_plat, QString(), false, QVariantMap { { QStringLiteral("bFirstInit"), true } });
        return VkTest::waitUntil([&] { return gone(page); });
    }
    // A change a member makes on another device of the local server.
    bool fromAnotherDevice(int account, quint32 command, const QVariantMap& body)
    {
        std::unique_ptr<LocalTestClient> client = LocalTestClient::demoUser(m_server->port(), account);
        return client && client->request(command, body).value(QStringLiteral("stateCode")).toInt() == 0;
    }

private slots:
    void initTestCase()
    {
        LocalServerFixture::prepareClientSettings();
        qApp->setQuitOnLastWindowClosed(false);
        CWQProgramWiring::install();
        // A second organisation of the same user, to switch to.
        m_otherOrg = std::make_unique<LocalServerFixture>();
        m_otherOrg->config().orgId = 1002;
        m_otherOrg->config().serverIdentity = QStringLiteral("VOKARA-LOCAL-B");
        QVERIFY2(m_otherOrg->start(), qPrintable(m_otherOrg->error()));
        QVERIFY(m_otherOrg->startWeb());
        m_server = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        QVERIFY(m_server->startWeb());
        CWQUniPlatManager* other = SignedInPlatform::start(*m_otherOrg);
        QVERIFY(other);
        m_otherPlat = other->uPlatId();
        CWQUniPlatManager* platform = SignedInPlatform::start(*m_server);
        QVERIFY(platform);
        m_plat = platform->uPlatId();
        QVERIFY(m_plat != m_otherPlat);
        for (CWQUniPlatManager* p : { other, platform })
            QVERIFY(VkTest::waitUntil([p] { return p->databaseStatus().usable(); }));
        // The groups are in the store once their sync is done.
        QVERIFY(VkTest::waitUntil([this] {
            std::unique_ptr<CKLModelConvGroup> group(
                CKLConvGroupDB::getGroupInfoOnly(m_plat, QStringLiteral("Qun-102@local.vokara")));
            return bool(group);
        }));
        // What the sign-in window's success does: the controller shows the main window.
        QVERIFY(deamon());
        CWQNotifyCenter::instance()->wqNotifyRefresh(m_plat, WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString());
        QVERIFY(deamon()->mainWindow());
        QVERIFY(chatTab());
        QVERIFY(QTest::qWaitForWindowExposed(deamon()->mainWindow()));
    }

    void cleanupTestCase()
    {
        QVERIFY(VkTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
        VkTest::destroyBuilder();
        m_server.reset();
        m_otherOrg.reset();
    }

    // A menu update from the server while a button's sub-menu is open: the bar gets the new
    // buttons, the open menu closes, and the press that opened it touches nothing that went.
    void menuUpdateWhileTheMenuIsOpen()
    {
        QVERIFY(openConversation(kNews, WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION, QStringLiteral("News")));
        // The page asks for its menu when it is made.
        QPointer<CWQSpokenChat> page;
        QPointer<CWQGongHaoButton> more;
        auto findMore = [&] {
            more = nullptr;
            page = qobject_cast<CWQSpokenChat*>(chatTab()->currentChatPage());
            if (!page)
                return false;
            for (CWQGongHaoButton* button : page->menuBar()->findChildren<CWQGongHaoButton*>())
                if (button->menu() && button->isVisible())
                    more = button;
            return !more.isNull();
        };
        QVERIFY(VkTest::waitUntil(findMore));
        WhenUp update(popupMenu, [this](QWidget*) {
            // The page asks again as a re-entry does; the answer comes while the menu is open.
            CWQChatListServices::instance()->queryGongHaoAccountUI(m_plat, kNews);
        });
        // Should the update never come, the menu is closed all the same.
        WhenUp fallback([&update]() -> QWidget* { return update.done() ? popupMenu() : nullptr; },
            [](QWidget* menu) { QTimer::singleShot(30000, menu, &QWidget::hide); });
        // The sign-in's synchronisation may still fill the list anew, which replaces the page
        // (and closes its menu) before the menu is seen: the new page's button is pressed then.
        QVERIFY(VkTest::waitUntil([&] {
            if (!update.done() && !popupMenu() && findMore())
                QTest::mousePress(more, Qt::LeftButton, Qt::NoModifier, more->rect().center());
            return update.done();
        }));
        QVERIFY(VkTest::waitUntil([&] { return gone(more); }));
        QVERIFY(!popupMenu());
        QVERIFY(VkTest::waitUntil([&] {
            if (!page)
                return false;
            int shown = 0;
            for (CWQGongHaoButton* button : page->menuBar()->findChildren<CWQGongHaoButton*>())
                shown += button->isVisible() ? 1 : 0;
            return shown == 2;
        }));
    }

    // The list filled anew (as its first fill is when it comes after a conversation was
    // opened) replaces every row: the page of the old row goes, and the conversation opens
    // again on its new row, which the page then shows.
    void pageOfAListFilledAnew()
    {
        QPointer<CWQBaseChat> page = openConversation(kAnna, 2, QStringLiteral("Anna Becker"));
        QVERIFY(page && page->getChatItem());
        NotifySpy fills(&CWQNotifyCenter::notifyRefresh);
        CWQChatListServices::instance()->getSortedChatItems(
            m_plat, QString(), false, QVariantMap { { QStringLiteral("bFirstInit"), true } });
        // This fill's answer, not one of the list's own refreshes that a sync may ask for.
        QVERIFY(VkTest::waitUntil([&] {
            for (const QList<QVariant>& call : fills)
                if (call.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS
                    && call.at(4).toMap().value(QStringLiteral("bFirstInit")).toBool())
                    return true;
            return false;
        }));
        QVERIFY(VkTest::waitUntil([&] { return gone(page); }));
        CWQBaseChat* shown = chatTab()->currentChatPage();
        QVERIFY(shown && shown->getChatItem());
        QCOMPARE(shown->getChatItem()->dialogId, kAnna);
        QCOMPARE(static_cast<CWQModelChatItem*>(chatTab()->currentChatItem()), shown->getChatItem());
    }

    // The picture strip belongs to the pane it shows: it hides when the conversation is left
    // and comes back with it, and a conversation removed under it leaves nothing behind.
    void stripOfARemovedConversation()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("capture.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        QPointer<CWQBaseChat> page = openConversation(kAnna, 2, QStringLiteral("Anna Becker"));
        QVERIFY(page);
        auto* pane = qobject_cast<CWQChatDetailView*>(page->chatPane());
        // A finished screen capture joins the open conversation's pictures.
        CWQNotifyCenter::instance()->wqNotifyRefresh(m_plat, WQNR::NOTIFY_SCREEN_CAPTURED, 0, QString(),
            { { QStringLiteral("capturedFilePath"), picture } });
        QVERIFY(VkTest::waitUntil([pane] { return pane->getPendingAttachments().size() == 1; }));
        QPointer<CWQPicturePicker> strip = CWQChatDetailView::picturePicker();
        QVERIFY(strip && strip->isVisible());
        QCOMPARE(strip->owner(), static_cast<CWQPicturePickerHost*>(pane));

        openConversation(QStringLiteral("Qun-101@local.vokara"), 0, QString());
        QVERIFY(!strip->isVisible());
        openConversation(kAnna, 2, QStringLiteral("Anna Becker"));
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->owner(), static_cast<CWQPicturePickerHost*>(pane));

        // The user removes the conversation from its row menu and confirms.
        WhenUp confirm(messageBox, pressOk);
        QAction remove;
        remove.setData(QVariantMap { { QStringLiteral("type"), 2 }, { QStringLiteral("dialogId"), kAnna } });
        chatTab()->onChatItemMenuTriggered(&remove);
        QVERIFY(VkTest::waitUntil([&confirm] { return confirm.done(); }));
        QVERIFY(VkTest::waitUntil([&] { return gone(page); }));
        QVERIFY(strip);
        QVERIFY(!strip->isVisible());
        QVERIFY(!strip->owner());
        // Its close button now drops nothing of the pane that went.
        QTest::mouseClick(strip->findChild<CWQButtonRoundClose*>(), Qt::LeftButton);
        QCOMPARE(strip->shownCount(), 0);
    }

    // The group goes while the page's question is open; the question is then answered.
    void groupPageGoesWhileItsQuestionIsOpen_data()
    {
        QTest::addColumn<QString>("dialogId");
        QTest::addColumn<bool>("conference");
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("command");
        // Anna created group 102 and dismisses it; the user leaves 101 on another device.
        QTest::newRow("conference question, group dismissed")
            << QStringLiteral("Qun-102@local.vokara") << true << 1 << int(PTCL_CONVGROUP_DISMISS);
        QTest::newRow("creator question, group left elsewhere")
            << QStringLiteral("Qun-101@local.vokara") << false << 0 << int(PTCL_CONVGROUP_EXIT);
    }
    void groupPageGoesWhileItsQuestionIsOpen()
    {
        QFETCH(QString, dialogId);
        QFETCH(bool, conference);
        QFETCH(int, account);
        QFETCH(int, command);
        QPointer<CWQGroupChat> page = qobject_cast<CWQGroupChat*>(openConversation(dialogId, 0, QString()));
        QVERIFY(page);
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        bool changed = false;
        WhenUp answer(messageBox, [&](QWidget* box) {
            const QPointer<QWidget> shown(box);
            changed = fromAnotherDevice(
                account, quint32(command), { { QStringLiteral("qunId"), dialogId.mid(4, 3).toULongLong() } });
            if (changed)
                VkTest::waitUntil([&] { return gone(page); });
            // The question may have gone with its page.
            if (shown)
                pressOk(shown);
        });
        if (conference)
            QTest::mouseClick(page->button("btnGroupInfoTeleConference"), Qt::LeftButton);
        else
            page->onStatusTooltipClicked(QStringLiteral("group"));
        QTRY_VERIFY_WITH_TIMEOUT(answer.done(), 60000);
        QVERIFY(changed);
        QVERIFY(page.isNull());
        CWQChatListItem* record = nullptr;
        QVERIFY(chatTab()->findChatRow(dialogId, &record) < 0);
        // The answered question sent nothing for the group that went.
        for (const QList<QVariant>& request : requests) {
            const quint32 sent = request.at(0).toUInt();
            QVERIFY(sent != PTCL_CREATE_AUDIO_CON && sent != PTCL_APPLY_QUN_OWNER);
        }
    }

    void pictureViewerGoesWithItsGroupWhileSaving_data()
    {
        QTest::addColumn<bool>("overAFile");
        QTest::newRow("dismissed while the dialog is up") << false;
        QTest::newRow("dismissed while asked to replace a file") << true;
    }
    // A group's picture opened from its pictures and saved: while the file dialog, or the
    // question whether to replace the chosen file, is up the group is dismissed, its page goes
    // and the viewer with it; the dialog or question is then answered.
    void pictureViewerGoesWithItsGroupWhileSaving()
    {
        QFETCH(bool, overAFile);
        quint64 qunId = 0;
        QPointer<QWidget> page = groupWithAFile(QStringLiteral("image/png"), &qunId);
        QVERIFY(page);
        QTest::mouseClick(
            static_cast<CWQGroupChat*>(page.data())->button("btnGroupInfoPicture"), Qt::LeftButton);
        CWQGroupImageDialog* pictures = nullptr;
        QVERIFY(VkTest::waitUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* grid = qobject_cast<CWQGroupImageDialog*>(window); grid && grid->isVisible())
                    pictures = grid;
            return pictures && pictures->model()->rowCount() > 0;
        }));
        pictures->onChooseItemIndex(pictures->model()->index(0, 0));
        QPointer<CWQPictureShowDialog> viewer
            = qobject_cast<CWQPictureShowDialog*>(pictures->pictureViewer());
        QVERIFY(viewer);
        QVERIFY(VkTest::waitUntil([&] { return !viewer->isLoading() && !viewer->currentPath().isEmpty(); }));
        auto dismiss = [&] {
            return fromAnotherDevice(1, PTCL_CONVGROUP_DISMISS, { { QStringLiteral("qunId"), qunId } })
                && VkTest::waitUntil([&] { return gone(page) && gone(viewer); });
        };
        if (overAFile) {
            QVERIFY(savedOverWhileGoing([&] { viewer->on_btnSavePic_clicked(); }, dismiss));
            return;
        }
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("saved.png"));
        bool went = false;
        WhenUp answer(SaveOverAFile::fileDialog, [&](QWidget* dialog) {
            const QPointer<QWidget> up = dialog;
            went = dismiss();
            if (up)
                SaveOverAFile::choose(up, target);
        });
        viewer->on_btnSavePic_clicked();
        QVERIFY(VkTest::waitUntil([&] { return answer.done(); }));
        QVERIFY(went);
        QVERIFY(!QFileInfo::exists(target));
    }

    // A file card of the group's files saved from its menu over a file that exists; while
    // the question whether to replace it is up the group is dismissed.
    void groupFileCardGoesWithItsGroupWhileSaving()
    {
        quint64 qunId = 0;
        QPointer<QWidget> page = groupWithAFile(QStringLiteral("application/octet-stream"), &qunId);
        QVERIFY(page);
        QTest::mouseClick(
            static_cast<CWQGroupChat*>(page.data())->button("btnGroupInfoDocument"), Qt::LeftButton);
        QPointer<CWQDocumentFileWidget> card;
        QVERIFY(VkTest::waitUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* files = qobject_cast<CWQGroupDocumentDialog*>(window);
                    files && files->isVisible() && files->model()->rowCount() > 0)
                    card = qobject_cast<CWQDocumentFileWidget*>(
                        files->listView()->indexWidget(files->model()->index(0, 0)));
            return !card.isNull();
        }));
        WhenUp saveAs(popupMenu, [](QWidget* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("Save As"))
                    action->trigger();
            menu->close();
        });
        QVERIFY(savedOverWhileGoing(
            [&] {
                QContextMenuEvent request(
                    QContextMenuEvent::Mouse, QPoint(5, 5), card->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(card, &request);
            },
            [&] {
                return fromAnotherDevice(1, PTCL_CONVGROUP_DISMISS, { { QStringLiteral("qunId"), qunId } })
                    && VkTest::waitUntil([&] { return gone(page) && gone(card); });
            }));
        QVERIFY(saveAs.done());
    }

    void chatSaveAsOverAFileWhileThePageGoes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("download and save as") << "download-saveas";
        QTest::newRow("save as of a file on disk") << "saveas";
    }
    // The chat pane saves a file message's file over one that exists; while the question
    // whether to replace it is up, the list is filled anew and the conversation's page goes.
    void chatSaveAsOverAFileWhileThePageGoes()
    {
        QFETCH(QString, road);
        const QString resId = QStringLiteral("plan-res-") + road;
        CWQModelUserMessage* message = nullptr;
        QPointer<QWidget> page = conversationWithAFile(resId, &message);
        QVERIFY(page);
        QPointer<CWQChatDetailView> pane
            = qobject_cast<CWQChatDetailView*>(static_cast<CWQBaseChat*>(page.data())->chatPane());
        const QUrl link(QStringLiteral("custom://?id=document_%1_%2&op=%3&resid=%4")
                            .arg(message->id)
                            .arg(message->direction)
                            .arg(road, resId));
        if (road == QLatin1String("saveas")) {
            // Downloaded first, so the save copies the file on disk.
            pane->slotClickedFromWebkit(
                QUrl(link.toString().replace(QStringLiteral("op=saveas"), QStringLiteral("op=download"))));
            QVERIFY(VkTest::waitUntil(
                [&] { return !CWQChatPaneServices::instance()->getRealResPath(m_plat, resId).isEmpty(); }));
        }
        QVERIFY(savedOverWhileGoing(
            [&] { pane->slotClickedFromWebkit(link); }, [&] { return fillListAnew(page); }));
        QVERIFY(VkTest::waitUntil([&] { return chatTab()->currentChatPage(); }));
    }

    // The notice was answered on the phone meanwhile: the server refuses the answers the page
    // sends, and while its box is up an organisation switch takes the page away; the box is
    // then answered.
    void noticePageGoesWhileItsRefusalIsOpen()
    {
        auto* conversation = qobject_cast<CWQNoticeChat*>(
            openConversation(QStringLiteral("DIALOGID_NOTICE"), -3, QStringLiteral("Notice")));
        QVERIFY(conversation);
        conversation->openNotice(QString(), QString());
        NoticeHandle party;
        QVERIFY(VkTest::waitUntil([&] {
            if (conversation->listPage())
                for (const NoticeHandle& listed : conversation->listPage()->notices())
                    if (listed->noticeEntity->topicCount > 0 && listed->noticeEntity->selfMemberStatus == 0)
                        party = listed;
            return bool(party);
        }));
        conversation->showNoticeDetail(party, false, false);
        CWQNoticeDetail* detail = conversation->detailPage();
        QVERIFY(VkTest::waitUntil([detail] { return detail->topics().size() == 2; }));
        QVERIFY(detail->form()->btnConfirm->isVisible());
        auto phone = LocalTestClient::demoUser(m_server->port(), 0);
        QVERIFY(phone);
        CWQPtclJoinNotice join;
        join.noticeUniId = party->noticeEntity->noticeUniId;
        for (const NoticeTopicHandle& topic : detail->topics()) {
            auto* answer = new CWQModelNoticeTopicRecord;
            answer->topicId = topic->id;
            if (topic->optionList.isEmpty())
                answer->content = QStringLiteral("Fish");
            else
                answer->checkOptionIdList = { topic->optionList.first()->id };
            join.noticeTopicRecordList.append(answer);
        }
        QVERIFY(phone->request(join));
        QCOMPARE(join.stateCode, 0);
        detail->webPage()->mainFrame()->evaluateJavaScript(
            QStringLiteral("document.querySelector('input[type=radio]').checked=true;"
                           "document.querySelector('textarea').value='Soup';"));
        QPointer<QWidget> page(conversation);
        bool went = false;
        const auto answer = switchAwayOnTheBox(page, went);
        QTest::mouseClick(detail->form()->btnConfirm, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([&] { return answer->done(); }));
        QVERIFY(went);
        QVERIFY(switchTo(m_plat));
    }

    // An upload the program left unfinished, whose file is no longer known: its retry says so,
    // and while that box is up an organisation switch takes the documents tab away.
    void documentListGoesWhileItsRetryBoxIsOpen()
    {
        CWQBuilder::instance()->module<CWQModuleReqDocument>()->saveResInfoToDB(m_plat,
            QVariantMap { { QStringLiteral("resourceId"), QStringLiteral("lost-upload-1") },
                { QStringLiteral("fileName"), QStringLiteral("lost.txt") }, { QStringLiteral("size"), 10 },
                { QStringLiteral("mimeType"), QStringLiteral("text/plain") } });
        deamon()->mainWindow()->on_tabbtnDoc_clicked();
        auto* tab = qobject_cast<CWQDocAndFavListDlg*>(deamon()->mainWindow()->documentsTab());
        QVERIFY(tab);
        CWQDocmentTableView* view = tab->documentWidget()->documentView;
        QVERIFY(VkTest::waitUntil([view] { return view->isVisible() && view->model()->rowCount() > 0; }));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
            view->visualRect(view->model()->index(0, 0)).topLeft() + QPoint(20, 20));
        QVERIFY(VkTest::waitUntil([view] {
            const QList<CWQDocItem*>& rows = view->documentModel()->documents();
            return !rows.isEmpty() && rows.first()->resourceId == QLatin1String("lost-upload-1")
                && rows.first()->uploadState == CWQDocItem::Failed;
        }));
        QPointer<QWidget> list(view);
        bool went = false;
        const auto answer = switchAwayOnTheBox(list, went);
        const QRect row = view->visualRect(view->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CWQDocumentDelgate::retryArea(row).center());
        QVERIFY(VkTest::waitUntil([&] { return answer->done(); }));
        QVERIFY(went);
        QVERIFY(switchTo(m_plat));
    }

    void noticeAttachmentSavedOverAFileWhileThePageGoes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("download and save as") << "download-saveas";
        QTest::newRow("save as of a file on disk") << "saveas";
    }
    // A notice's attachment saved over a file that exists; while the question whether to
    // replace it is up, an organisation switch takes the notice page away. (After the refusal
    // case: the notices sent here would come first in the list that case reads.)
    void noticeAttachmentSavedOverAFileWhileThePageGoes()
    {
        QFETCH(QString, road);
        const QString title = QStringLiteral("Attached ") + road;
        auto* sent = new CWQModelNoticeEntity;
        sent->title = title;
        sent->content = QStringLiteral("The logo is attached.");
        sent->resId = QStringLiteral("demo-pic-1");
        sent->resourceName = QStringLiteral("logo.png");
        sent->resourceMimeType = QStringLiteral("image/png");
        sent->attachmentType = 1;
        CWQBuilder::instance()->module<CWQModuleReqNotice>()->sendNotice(m_plat, sent, { kAnna }, {});
        // The new main window's list may still be filled anew, which replaces the page: it is
        // opened again then.
        QPointer<CWQNoticeChat> conversation;
        NoticeHandle notice;
        QVERIFY(VkTest::waitUntil([&] {
            if (!conversation) {
                notice = NoticeHandle();
                conversation = qobject_cast<CWQNoticeChat*>(
                    openConversation(QStringLiteral("DIALOGID_NOTICE"), -3, QStringLiteral("Notice")));
                if (conversation)
                    conversation->openNotice(QString(), QString());
                return false;
            }
            if (!notice) {
                if (conversation->listPage())
                    for (const NoticeHandle& listed : conversation->listPage()->notices())
                        if (listed->noticeEntity->title == title)
                            notice = listed;
                if (notice)
                    conversation->showNoticeDetail(notice, false, false);
                return false;
            }
            CWQNoticeDetail* shown = conversation->detailPage();
            return shown && shown->shownNotice() && shown->webPage()->indexLoaded();
        }));
        const QPointer<CWQNoticeDetail> detail = conversation->detailPage();
        auto link = [&](const QString& op) {
            return QUrl(QStringLiteral("custom://?id=document_%1_2&op=%2&resid=demo-pic-1")
                            .arg(notice->noticeEntity->noticeUniId, op));
        };
        if (road == QLatin1String("saveas")) {
            QVERIFY(detail);
            detail->slotClickedFromWebkit(link(QStringLiteral("download")));
            QVERIFY(VkTest::waitUntil([&] {
                return !CWQNoticeServices::instance()
                            ->resourcePath(m_plat, QStringLiteral("demo-pic-1"))
                            .isEmpty();
            }));
        }
        QVERIFY(detail);
        QPointer<QWidget> page(conversation.data());
        QVERIFY(savedOverWhileGoing([&] { detail->slotClickedFromWebkit(link(road)); },
            [&] { return switchTo(m_otherPlat) && VkTest::waitUntil([&] { return gone(page); }); }));
        QVERIFY(switchTo(m_plat));
    }

    // The documents tab saves a favourite's file over one that exists (the link its page
    // sends); while the question whether to replace it is up, an organisation switch takes the
    // tab away with its main window.
    void documentsTabSavesOverAFileWhileItGoes()
    {
        deamon()->mainWindow()->on_tabbtnDoc_clicked();
        QPointer<QWidget> tab = deamon()->mainWindow()->documentsTab();
        QVERIFY(qobject_cast<CWQDocAndFavListDlg*>(tab));
        const QUrl link(QStringLiteral("custom://?id=document_1_2&op=download-saveas&resid=demo-pic-1"));
        QVERIFY(savedOverWhileGoing(
            [&] { static_cast<CWQDocAndFavListDlg*>(tab.data())->slotClickedFromWebkit(link); },
            [&] { return switchTo(m_otherPlat) && VkTest::waitUntil([&] { return gone(tab); }); }));
        QVERIFY(switchTo(m_plat));
    }

    // An organisation switch while the contacts tab shows a borrowed public-account page: the
    // page goes with the list that lent it and never reaches the new window's list.
    void organisationSwitchWithABorrowedPage()
    {
        deamon()->mainWindow()->on_tabbtnOrg_clicked();
        auto* contacts = qobject_cast<CWQContactFormViewEx*>(deamon()->mainWindow()->contactsTab());
        QVERIFY(contacts);
        SpokespersonRow row;
        row.name = QStringLiteral("News");
        row.rowKind = 1;
        row.spokesperson.userUniId = kNews;
        row.spokesperson.type = 1;
        contacts->openAccountChat(&row);
        QVERIFY(contacts->chatStack() && contacts->chatStack()->count() == 1);
        QPointer<QWidget> borrowed = contacts->chatStack()->currentWidget();
        QVERIFY(qobject_cast<CWQSpokenChat*>(borrowed));
        QPointer<CWQMainTabWindow> oldWindow = deamon()->mainWindow();

        // The switcher's choice: the other organisation, already online, becomes current.
        CWQBuilder::instance()->setSelectedServer(m_otherPlat, false);
        QVERIFY(deamon()->mainWindow() && deamon()->mainWindow() != oldWindow);
        QVERIFY(VkTest::waitUntil([&] { return gone(oldWindow); }));
        QVERIFY(borrowed.isNull());
        QStackedWidget* pages = chatTab()->pages();
        for (int i = 0; i < pages->count(); ++i)
            QVERIFY(!qobject_cast<CWQSpokenChat*>(pages->widget(i)));

        // The new platform's notifications reach no page of the old one.
        NotifySpy menus(&CWQNotifyCenter::notifyRefresh);
        CWQChatListServices::instance()->queryGongHaoAccountUI(m_otherPlat, kNews);
        QVERIFY(VkTest::waitUntil([&] {
            for (const QList<QVariant>& call : menus)
                if (call.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_QUERY_PUBLIC_ACCOUNT_UI)
                    return true;
            return false;
        }));
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<LocalServerFixture> m_otherOrg;
    quint64 m_plat = 0;
    quint64 m_otherPlat = 0;
};

VK_TEST_MAIN(TestWindowOwners)
#include "tst_windowowners.moc"
