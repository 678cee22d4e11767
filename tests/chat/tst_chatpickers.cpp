// The mention picker and the forward dialog: what they list, how they follow keys and
// clicks, and what a choice posts.
#include "PaneTestSupport.h"

#include "chat/CWQAtGroupMemberWidget.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQForwardMsgDialog.h"
#include "core/CWQNotifyCenter.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/CWQPicturePicker.h"
#include "documents/CWQPictureShowDialog.h"
#include "modules/CWQModuleReqChatList.h"
#include "records/ConversationRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQImageWithClose.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQTableModel.h"

#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>

using namespace ChatTest;

namespace {
// Gives n entries named member0 up to member(n-1), so a test can tell from a name which row was
// taken. A count of 0 gives an empty list.
QVariantList names(int n)
{
    QVariantList list;
    for (int i = 0; i < n; ++i)
        list << QVariantMap { { QStringLiteral("name"), QStringLiteral("member%1").arg(i) } };
    return list;
}

// Builds the payload of a conversation-list reply from pairs of dialog id and dialog type. The
// forward flag travels as forwardUsage, which lets a test send both a reply meant for the forward
// dialog and one meant for the conversation list.
QVariantMap sortedReply(
    const QList<QPair<QString, int>>& rows, bool forward = true, const QHash<QString, QString>& names = {})
{
    QVariantList items;
    for (const auto& row : rows) {
        // Counted handles, as the conversation-list module sends its rows.
        auto* item = new CWQChatItemRef;
        item->dialogId = row.first;
        item->dialogType = qint8(row.second);
        item->name = names.value(row.first, row.first.section(QLatin1Char('@'), 0, 0));
        items << CWQModuleReqChatList::itemHandle(item);
    }
    return { { QStringLiteral("items"), items }, { QStringLiteral("forwardUsage"), forward } };
}
} // namespace

class TestChatPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
    }

    void mentionPickerSizesAndFollowsKeys()
    {
        FakePaneServices services;
        CWQChatPaneServices::install(&services);
        CWQAtGroupMemberWidget picker;
        // The fake has no members yet, so nothing matches and the returned height is 0.
        QCOMPARE(picker.loadMembers(QStringLiteral("Qun-1"), QStringLiteral("zz")), 0);
        services.members = names(1);
        QCOMPARE(picker.loadMembers(QStringLiteral("Qun-1"), QString()), 28);
        services.members = names(7);
        // The height does not grow in proportion to the members: one gives 28, seven give 158 and
        // not 196.
        QCOMPARE(picker.loadMembers(QStringLiteral("Qun-1"), QStringLiteral("member")), 158);
        QCOMPARE(picker.width(), scaledPixels(130));
        QSignalSpy chosen(&picker, &CWQAtGroupMemberWidget::selectAtMemberName);
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        picker.handleKey(&up); // no wrap at the top
        // The selection starts at row 0 and Up has left it there, so two steps down reach row 2
        // and Return reports member2. Any move made by Up would end on another name.
        picker.handleKey(&down);
        picker.handleKey(&down);
        picker.handleKey(&enter);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("member2"));
        // A click outside the rows carries an invalid index. It must choose nobody, so the count
        // stays at 1.
        picker.onMemberClicked(QModelIndex());
        QCOMPARE(chosen.size(), 1);
        picker.show();
        picker.grab().save(outputFolder() + QStringLiteral("/mention_picker.png"));
        // The services object is a local of this test, so the global pointer to it is cleared
        // before it goes out of scope.
        CWQChatPaneServices::install(nullptr);
    }

    void mentionOfAGroupMemberIsWrittenIntoTheInput()
    {
        PaneFixture fx(0);
        fx.services.members = names(3);
        // The pane asks the picker with the key typed after the "@", leading blanks kept.
        fx.pane->inputBox()->setPlainText(QStringLiteral("  hi @mem"));
        // setPlainText() leaves the cursor at the start, whereas a user who had typed this text
        // would have it after "mem".
        QTextCursor cursor = fx.pane->inputBox()->textCursor();
        cursor.movePosition(QTextCursor::End);
        // textCursor() hands out a copy, so the move reaches the edit only when the cursor is set
        // back.
        fx.pane->inputBox()->setTextCursor(cursor);
        // Moving the cursor changes no text and so emits no textChanged; the slot is called by
        // hand to look at the text with the cursor in its new place.
        fx.pane->on_edtMsg_textChanged();
        QVERIFY(fx.services.memberKeys.contains(QStringLiteral("mem")));
        QPointer<CWQAtGroupMemberWidget> picker;
        // The condition is polled until the pop-up is up, and it also stores the picker it finds.
        // The QPointer turns null if the pop-up deletes the picker.
        QTRY_VERIFY(QApplication::activePopupWidget()
            && (picker = QApplication::activePopupWidget()->findChild<CWQAtGroupMemberWidget*>()));
        picker->grab().save(outputFolder() + QStringLiteral("/mention_popup.png"));
        picker->onMemberClicked(picker->list()->model()->index(1, 0));
        QCOMPARE(fx.pane->inputBox()->toPlainText(), QStringLiteral("  hi @member1 "));
        // Two blanks, "hi", a blank, "@", the seven letters of member1 and the closing blank make
        // 14, so the cursor stands behind the inserted name, ready for more typing.
        QCOMPARE(fx.pane->inputBox()->textCursor().position(), 14);
    }

    // The group is dismissed while the "@" pop-up is open: the list retires the page, and
    // the typing that opened the pop-up must not come back to it.
    void thePageLeavesWhileTheMentionPopupIsOpen()
    {
        PaneFixture fx(0);
        fx.services.members = names(3);
        QPointer<CWQChatDetailView> pane = fx.pane.get();
        bool retired = false;
        bool wasOpen = false;
        // Queued before the typing starts, so it runs as soon as events are processed after that.
        // It captures locals by reference, which the wait for retired below keeps alive until it
        // has run.
        QTimer::singleShot(0, [&] {
            // release() takes the pane from the fixture, which would otherwise delete it a second
            // time. deleteLater() puts the deletion off, because a function of the pane may still
            // be running further up the stack.
            fx.pane.release()->deleteLater();
            retired = true;
            QWidget* popup = QApplication::activePopupWidget();
            wasOpen = popup && popup->findChild<CWQAtGroupMemberWidget*>();
            if (popup)
                popup->close();
        });
        QTest::keyClicks(pane->inputBox(), QStringLiteral("hi @m"));
        QTRY_VERIFY(retired);
        // Without this check the test would also pass when the pane was retired before any pop-up
        // had opened.
        QVERIFY(wasOpen);
        QTRY_VERIFY(!pane);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void forwardDialogListsSearchesAndPosts()
    {
        FakePaneServices services;
        CWQChatPaneServices::install(&services);
        CWQForwardMsgDialog dialog(QStringLiteral("bob@vokara.test"), 42, 0, QString());
        QCOMPARE(services.sortedKeys, QStringList { QString(QLatin1String("")) });
        // One row stands in the table before any reply. It stays at row 0, above the
        // conversations, and a click on it starts a new chat, as the end of this test shows.
        QCOMPARE(dialog.table()->model()->rowCount(), 1);
        CWQNotifyCenter::instance()->wqNotifyRefresh(7, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0,
            QString(),
            sortedReply(
                { { QStringLiteral("carol@vokara.test"), 2 }, { QStringLiteral("Qun-9@vokara.test"), 0 },
                    { QStringLiteral("news@vokara.test"), 3 } },
                true,
                { { QStringLiteral("Qun-9@vokara.test"),
                    QString::fromUtf8("<b>Team</b>\u200b &amp; co\u202e") } }));
        QCoreApplication::processEvents();
        QCOMPARE(dialog.table()->model()->rowCount(), 3); // the public account is left out
        QVERIFY(!dialog.noResultLabel()->isVisibleTo(&dialog));
        // A reply of the conversation list itself changes nothing.
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            7, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0, QString(), sortedReply({}, false));
        // That nothing changed can be judged only after pending events have run. The ignored reply
        // has no rows, so accepting it would take the count from 3 to 1.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.table()->model()->rowCount(), 3);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(outputFolder() + QStringLiteral("/forward_dialog.png"));

        // Created only now, so that the replies sent above are not counted among the posted
        // notices.
        NotifySpy posted(&CWQNotifyCenter::notifyRefresh);
        services.boxAnswer = 0;
        // Row 1 is carol, the first conversation after the fixed row. The answer 0 declines the
        // question, so nothing may be posted.
        dialog.on_tvForwardChat_clicked(dialog.table()->model()->index(1, 0));
        QCOMPARE(services.boxes.last(), QStringLiteral("Sure to send to:carol"));
        QVERIFY(posted.isEmpty());
        services.boxAnswer = 1;
        dialog.on_tvForwardChat_clicked(dialog.table()->model()->index(2, 0));
        QCOMPARE(posted.size(), 1);
        // A group name in mark-up reads as the list, the header and the group's own dialog show
        // it: as typed, without its invisible characters.
        QCOMPARE(services.boxes.last(), QStringLiteral("Sure to send to:<b>Team</b> &amp; co"));
        QStringList names;
        for (const CWQLabel* label : dialog.findChildren<CWQLabel*>(QStringLiteral("lblForwardChatItemName")))
            names << label->fullText();
        QVERIFY2(
            names.contains(QStringLiteral("<b>Team</b> &amp; co")), qPrintable(names.join(QLatin1Char('|'))));
        // The arguments keep the order of wqNotifyRefresh(): the notice type is at index 1 and the
        // payload map at index 4.
        const QVariantMap payload = posted.first().at(4).toMap();
        QCOMPARE(posted.first().at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_FORWARD_MSG);
        QCOMPARE(payload.value(QStringLiteral("dialogId")).toString(), QStringLiteral("Qun-9@vokara.test"));
        // The message id and the source dialog come from the constructor's arguments, while
        // dialogId comes from the clicked row.
        QCOMPARE(payload.value(QStringLiteral("msgId")).toULongLong(), 42ull);
        QCOMPARE(payload.value(QStringLiteral("srcDialogId")).toString(), QStringLiteral("bob@vokara.test"));

        dialog.onChatItemSearch(QStringLiteral("zz"));
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            7, WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS, 0, QString(), sortedReply({}));
        QCoreApplication::processEvents();
        // With no conversation found only the fixed row is left, and the label for an empty result
        // shows.
        QCOMPARE(dialog.table()->model()->rowCount(), 1);
        QVERIFY(dialog.noResultLabel()->isVisibleTo(&dialog));
        dialog.on_tvForwardChat_clicked(dialog.table()->model()->index(0, 0));
        QCOMPARE(services.newChats.size(), 1);
        QCOMPARE(services.newChats.first().value(QStringLiteral("dialogType")).toInt(), 0);
        CWQChatPaneServices::install(nullptr);
    }

    void pictureStripFollowsThePane()
    {
        CWQDocumentsSubsystem::install();
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        QList<CWQChatDetailView::Attachment> picked;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            // The pictures are 120, 160 and 200 pixels wide and differ in colour, so they can be
            // told apart in the saved image.
            QImage image(120 + 40 * i, 90, QImage::Format_RGB32);
            image.fill(QColor(60 * i, 120, 200));
            QVERIFY(image.save(path));
            picked << qMakePair(path, 0);
        }
        pane->addPendingAttachments(picked);
        CWQPicturePicker* strip = CWQChatDetailView::picturePicker();
        QVERIFY(strip);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->shownCount(), 3);
        QVERIFY(pane->sendButton()->isEnabled());
        // The strip stands over the picture button, its bottom 7 pixels below the button's top.
        QWidget* button = pane->findChild<QWidget*>(QStringLiteral("btnPicture"));
        // geometry() is relative to the strip's parent, so the middle of the button's top edge is
        // mapped into the same coordinates.
        const QPoint buttonTop = button->mapTo(strip->parentWidget(), QPoint(button->width() / 2, 0));
        QVERIFY(qAbs(strip->geometry().center().x() - buttonTop.x()) <= 1);
        // QRect::bottom() is top + height - 1, hence the added 1 to get the real lower edge.
        QCOMPARE(strip->geometry().bottom() + 1, buttonTop.y() + 7);
        const QVector<CWQImageWithClose*> thumbs = strip->thumbnails();
        // Each round repaints a thumbnail before looking at its pixmap, and all_of stops at the
        // first one still empty; the wait ends once all three have a picture.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(thumbs.begin(), thumbs.end(),
                                     [](CWQImageWithClose* t) {
                                         t->repaint();
                                         return !t->getImageButton()->m_pixmap.isNull();
                                     }),
            60000);
        QVERIFY(strip->grab().save(QDir::current().absoluteFilePath(QStringLiteral("chatpane-strip.png"))));
        // One removed: the pane's list follows.
        emit thumbs.at(1)->btnClosePressed(thumbs.at(1));
        QCOMPARE(pane->getPendingAttachments().size(), 2);
        // With p1 removed the list holds p0 and p2, so index 1 is now the third picked file.
        QCOMPARE(pane->getPendingAttachments().at(1).first, picked.at(2).first);
        // One previewed: the viewer opens at it among the picked pictures.
        strip->thumbnails().at(1)->getImageButton()->click();
        auto* viewer
            = qobject_cast<CWQPictureShowDialog*>(CWQDeamonWidget::instance()->getPictureShowDialog());
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        // The index counts the pictures still in the strip: p2 was picked third but is now at 1.
        QCOMPARE(viewer->currentIndex(), 1);
        viewer->close();
        // Sending empties the list and the strip goes.
        pane->setPendingAttachments({});
        QVERIFY(!strip->isVisible());
    }
};

VK_TEST_MAIN(TestChatPickers)
#include "tst_chatpickers.moc"
