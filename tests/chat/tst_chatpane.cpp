// The chat pane over fake module services: what it stores and sends for texts, emoticons,
// pictures and files, the limits, the upload table when messages go away, the sent state
// only after the server's answer, drafts, forwarding, revoke, failed sends and the files a
// message may open.
#include "PaneTestSupport.h"

#include "chat/CWQChatEdit.h"
#include "chat/CWQChatInputRules.h"
#include "core/CKLFaceData.h"
#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQStoreLookup.h"
#include "protocol/CWQFrameCodec.h"

#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebView>
#include <QWheelEvent>
#include <ctime>

using namespace ChatTest;

namespace {
QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    if (name.endsWith(QLatin1String(".png")) && size > 0)
        QImage(8, 8, QImage::Format_RGB32).save(&file, "PNG");
    else if (size > 0)
        file.resize(size);
    return path;
}

QString tip(const CWQChatDetailView& pane)
{
    return pane.view()->tipLabel()->text();
}

void notify(WQNR::NOTIFY_TYPE type, int code, const QVariantMap& map, const QString& desc = QString())
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(7, type, code, desc, map);
    QCoreApplication::processEvents();
}

void wheelUp(CWQChatDetailView& pane)
{
    wheelNotch(*pane.view(), true);
}

// A message another person sent in the conversation, with its server id and time, as the store
// or a synchronisation hands it to the pane.
QVariant received(const QString& dialogId, qint64 id, qint64 sendTime, int action = WQ::SYNC_CMD_ACTION_ADD)
{
    CWQModelUserMessage msg = *message(id, 2, 0, QStringLiteral("m%1").arg(id));
    msg.dialogId = dialogId;
    msg.serverId = id;
    msg.sendTime = sendTime;
    msg.syncAction = qint8(action);
    return QVariant::fromValue(msg);
}
} // namespace

class TestChatPane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
    }

    void textAndEmoticonAreSentAndShownSentOnlyAfterTheAnswer()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        pane->on_btnSend_clicked();
        QCOMPARE(tip(*pane), QStringLiteral("You can't send empty message."));
        QVERIFY(fx.services.stored.isEmpty());
        const QString face = CKLFaceData::instance()->getFaceItemByIndex(0, 1)->textFace;
        QTest::keyClicks(pane->inputBox(), QStringLiteral("  hello "));
        pane->insertFaceText(face);
        QVERIFY(pane->sendButton()->isEnabled());
        pane->on_btnSend_clicked();
        QCOMPARE(fx.services.stored.size(), 1);
        QCOMPARE(fx.services.stored.first().type, 3);
        QCOMPARE(fx.services.stored.first().msg.message, QStringLiteral("hello ") + face);
        QVERIFY(pane->getInputText().isEmpty());
        QCOMPARE(pane->messages().size(), 1);
        const quint64 id = quint64(pane->messages().first()->id);
        QCOMPARE(int(pane->messages().first()->sendingState), 1);
        QCOMPARE(count(*pane->view(), QStringLiteral("#Root_%1").arg(id)), 1);
        QVERIFY(js(*pane->view(), QStringLiteral("document.body.innerHTML"))
                    .toString()
                    .contains(QStringLiteral("<img")));
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msgId"), id },
                { QStringLiteral("serverId"), 9001 },
                { QStringLiteral("sendTime"), pane->messages().first()->sendTime } });
        QCOMPARE(int(pane->messages().first()->sendingState), 0);
        QCOMPARE(pane->messages().first()->serverId, 9001);
        pane->grab().save(outputFolder() + QStringLiteral("/chat_pane.png"));
    }

    // The user's own bubble is stamped by this machine's clock until the server answers with its
    // time; a clock stepped back or ahead then shows in its label no more.
    void ownBubbleTakesTheServersTime_data()
    {
        QTest::addColumn<qint64>("stepMs"); // how far this machine's clock is off
        QTest::newRow("clock 10 minutes ahead") << qint64(10 * 60000);
        QTest::newRow("clock 2 hours behind") << qint64(-2 * 3600000);
    }
    void ownBubbleTakesTheServersTime()
    {
        QFETCH(qint64, stepMs);
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTest::keyClicks(pane->inputBox(), QStringLiteral("stamped"));
        pane->on_btnSend_clicked();
        const CWQModelUserMessage* sent = pane->messages().first();
        const quint64 id = quint64(sent->id);
        const QString label = QStringLiteral("#Root_%1 .txtSendTime").arg(id);
        QCOMPARE(text(*pane->view(), label), CWQGlobal::getTimeText(sent->sendTime, 2));
        const qint64 serverTime = sent->sendTime - stepMs;
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msgId"), id },
                { QStringLiteral("serverId"), 9002 }, { QStringLiteral("sendTime"), serverTime } });
        QCOMPARE(pane->messages().first()->sendTime, serverTime);
        QCOMPARE(text(*pane->view(), label), CWQGlobal::getTimeText(serverTime, 2));
        QCOMPARE(count(*pane->view(), QStringLiteral("[id^=Root_]")), 1);
    }

    // The time zone changed while the page is open: the labels shown before tell the new zone's
    // hours too, not the old ones beside the new.
    void labelsFollowATimeZoneChange()
    {
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            if (zoneBefore.isEmpty())
                qunsetenv("TZ");
            else
                qputenv("TZ", zoneBefore);
            tzset();
        });
        qputenv("TZ", "CST-8");
        tzset();
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 first = now - 30 * 60000;
        const qint64 second = now - 20 * 60000;
        auto sync = [&](qint64 id, qint64 sendTime) {
            notify(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 1 },
                    { QStringLiteral("msgs"), QVariantList { received(fx.chat.dialogId, id, sendTime) } } });
        };
        const auto label = [pane](qint64 id) {
            return text(*pane->view(), QStringLiteral("#Root_%1 .txtSendTime").arg(id));
        };
        sync(1, first);
        const QString before = label(1);
        QCOMPARE(before, CWQGlobal::getTimeText(first, 2));
        qputenv("TZ", "CET-1");
        tzset();
        QVERIFY(CWQGlobal::getTimeText(first, 2) != before);
        sync(2, second);
        QCOMPARE(label(2), CWQGlobal::getTimeText(second, 2));
        QCOMPARE(label(1), CWQGlobal::getTimeText(first, 2));
    }

    // The server has not answered a send yet: its bubble says it still waits, until the answer.
    void aSendStillWaitingSaysSoInItsBubble()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTest::keyClicks(pane->inputBox(), QStringLiteral("held back"));
        pane->on_btnSend_clicked();
        const quint64 id = quint64(pane->messages().first()->id);
        const QString mark = QStringLiteral("#Root_%1 .sendWaiting").arg(id);
        const QString reason = QStringLiteral("The server does not answer, please try again later.");
        const QVariantMap waiting { { QStringLiteral("dialogId"), fx.chat.dialogId },
            { QStringLiteral("msgId"), id } };
        notify(WQNR::NOTIFY_USERMESSAGE_WAITING, int(PTCL_NO_ANSWER), waiting, reason);
        notify(WQNR::NOTIFY_USERMESSAGE_WAITING, int(PTCL_NO_ANSWER), waiting, reason);
        QCOMPARE(count(*pane->view(), mark), 1);
        QCOMPARE(attr(*pane->view(), mark, "title"), reason);
        QCOMPARE(int(pane->messages().first()->sendingState), 1);
        pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_waiting.png"));
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, 0, waiting);
        QCOMPARE(count(*pane->view(), mark), 0);
        QCOMPARE(int(pane->messages().first()->sendingState), 0);
        // A late waiting notice for a message already answered changes nothing.
        notify(WQNR::NOTIFY_USERMESSAGE_WAITING, int(PTCL_NO_ANSWER), waiting, reason);
        QCOMPARE(count(*pane->view(), mark), 0);
    }

    void pictureAndFileWaitForTheirUploadsThenTheServer()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        const QString picture = makeFile(dir, QStringLiteral("a.png"), 1);
        pane->addPendingAttachments({ qMakePair(picture, 0) });
        pane->on_btnSend_clicked();
        QCOMPARE(fx.services.stored.size(), 1);
        QCOMPARE(fx.services.stored.first().type, 1); // stored now, sent after the upload
        QCOMPARE(fx.services.stored.first().msg.contentType, 1);
        QCOMPARE(fx.services.posted.size(), 1);
        const QString resId = fx.services.posted.first().resourceId;
        QVERIFY(pane->resources().value(resId));
        // One picture, one thumbnail in its bubble.
        const qint64 pictureId = pane->messages().first()->id;
        QCOMPARE(count(*pane->view(), QStringLiteral("#Root_%1 img[class*=\"_200\"]").arg(pictureId)), 1);
        CWQNotifyCenter::instance()->wqNotifyResource(7, resId, 0,
            { { QStringLiteral("currSize"), 0 }, { QStringLiteral("totalSize"), 0 },
                { QStringLiteral("x"), 1 } });
        QCoreApplication::processEvents();
        QCOMPARE(fx.services.instant.size(), 1);
        QVERIFY(!pane->resources().contains(resId));
        // Uploaded is not sent: the bubble shows "sent" only once the server has answered.
        QCOMPARE(int(pane->messages().first()->sendingState), 1);

        const QString file = makeFile(dir, QStringLiteral("b.zip"), 300);
        pane->sendMsg(QString(), false, { qMakePair(file, 0) }, nullptr);
        QCOMPARE(fx.services.stored.last().type, 5);
        QVERIFY(fx.services.stored.last().msg.attachmentName.startsWith(QStringLiteral("b.zip, ")));
    }

    void limitsOfTheInput()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        pane->sendMsg(
            QString(), false, { qMakePair(makeFile(dir, QStringLiteral("empty.bin"), 0), 0) }, nullptr);
        QCOMPARE(tip(*pane), QStringLiteral("The file size should not be 0 byte."));
        pane->sendMsg(
            QString(), false, { qMakePair(makeFile(dir, QStringLiteral("big.bin"), 104857600), 0) }, nullptr);
        QCOMPARE(tip(*pane), QStringLiteral("The file size should not beyond 100MB."));
        QVERIFY(fx.services.stored.isEmpty());

        QStringList files;
        for (int i = 0; i < 21; ++i)
            files << makeFile(dir, QStringLiteral("f%1.txt").arg(i), 5);
        pane->sendFiles(files);
        QCOMPARE(fx.services.boxes.last(), QStringLiteral("Please choose less than 20 files"));
        files.removeLast();
        pane->sendFiles(files + QStringList { dir.path() });
        QCOMPARE(fx.services.boxes.last(),
            QStringLiteral("Temporarily do not support folder to send, do you want to send other 20 files?"));
        pane->sendFiles(files);
        QCOMPARE(fx.services.boxes.last(), QStringLiteral("Sending previous files, please try later"));
        QVERIFY(VkTest::waitUntil([&] { return fx.services.stored.size() == 20; }, 15000));
        QCOMPARE(pane->queuedFiles(), 0);

        // The 2 000-character cut, with a surrogate pair across it.
        const QString pair = QString::fromUcs4(U"\U0001F600");
        pane->inputBox()->setPlainText(QString(1999, QLatin1Char('a')) + pair + QStringLiteral("tail"));
        QCOMPARE(pane->getInputText().size(), 1999);
        QCOMPARE(tip(*pane),
            QStringLiteral("The message is too long. Please separate it into several parts and send again."));
        pane->inputBox()->setPlainText(
            QStringLiteral("  ") + QString(2000, QLatin1Char('b')) + QStringLiteral("  "));
        QCOMPARE(pane->getInputText().size(), 2000);
    }

    void revokeOrDeleteDuringAnUploadLeavesNothingBehind()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        pane->addPendingAttachments({ qMakePair(makeFile(dir, QStringLiteral("p1.png"), 1), 0),
            qMakePair(makeFile(dir, QStringLiteral("p2.png"), 1), 0) });
        pane->on_btnSend_clicked();
        QCOMPARE(fx.services.posted.size(), 2);
        CWQModelUserMessage shown = *pane->messages().first();
        CWQModelUserMessage revoked = shown;
        notify(WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(revoked) } });
        QVERIFY(pane->messages().isEmpty());
        for (const CWQModelResourceInfo& info : fx.services.posted)
            QVERIFY(!pane->resources().contains(info.resourceId));
        // A late end of both uploads sends nothing and touches no freed record.
        for (const CWQModelResourceInfo& info : fx.services.posted)
            CWQNotifyCenter::instance()->wqNotifyResource(7, info.resourceId, 0,
                { { QStringLiteral("currSize"), 0 }, { QStringLiteral("totalSize"), 0 },
                    { QStringLiteral("x"), 1 } });
        QCoreApplication::processEvents();
        QVERIFY(fx.services.instant.isEmpty());

        // A failed upload marks the message failed; resend restarts without stale entries.
        pane->addPendingAttachments({ qMakePair(makeFile(dir, QStringLiteral("p3.png"), 1), 0) });
        pane->on_btnSend_clicked();
        const QString key = fx.services.posted.last().resourceId;
        CWQNotifyCenter::instance()->wqNotifyResource(7, key, -1, { { QStringLiteral("x"), 1 } });
        QCoreApplication::processEvents();
        QCOMPARE(int(pane->messages().last()->sendingState), -2);
        QVERIFY(!pane->resources().contains(key));
        QCOMPARE(tip(*pane), QStringLiteral("Sending failed, please try again"));
        pane->resendMessage(pane->messages().last());
        QCOMPARE(fx.services.resentIds.size(), 1);
        QCOMPARE(int(pane->messages().last()->sendingState), 1);
    }

    void failedWhileOfflineAndResentAfterwards()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        fx.services.online = false;
        QTest::keyClicks(pane->inputBox(), QStringLiteral("later"));
        pane->on_btnSend_clicked();
        QCOMPARE(tip(*pane), QStringLiteral("You can't send message while offline."));
        QVERIFY(fx.services.stored.isEmpty());
        fx.services.online = true;
        pane->on_btnSend_clicked();
        const quint64 id = quint64(pane->messages().first()->id);
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, -12,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msgId"), id } });
        QCOMPARE(int(pane->messages().first()->sendingState), -2);
        const QString failedMark = QStringLiteral("#Root_%1 .sendingState").arg(id);
        QCOMPARE(count(*pane->view(), failedMark), 1);
        fx.services.boxAnswer = 1;
        // Offline again: the retry is refused and the bubble keeps its failed mark.
        fx.services.online = false;
        pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=send_%1_1&op=retry").arg(id)));
        QCOMPARE(tip(*pane), QStringLiteral("You can't send message while offline."));
        QVERIFY(fx.services.resentIds.isEmpty());
        QCOMPARE(count(*pane->view(), failedMark), 1);
        fx.services.online = true;
        pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=send_%1_1&op=retry").arg(id)));
        QCOMPARE(count(*pane->view(), failedMark), 0);
        QCOMPARE(fx.services.boxes.last(), QStringLiteral("Resend this message?"));
        QCOMPARE(fx.services.resentIds, QList<quint64> { id });
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msgId"), id } });
        QCOMPARE(int(pane->messages().first()->sendingState), 0);
    }

    // The user answers a question or a file dialog of the pane after its message went away
    // (revoked, trimmed off the page) or the pane itself went: the answer does nothing. With
    // the message still there it does what was asked.
    void anAnswerAfterItsMessageLeftDoesNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("leave");
        const QStringList links { QStringLiteral("delete"), QStringLiteral("resend"),
            QStringLiteral("saveas"), QStringLiteral("download-saveas") };
        for (const QString& link : links)
            for (const char* leave : { "stays", "revoked", "trimmed", "pane gone" })
                QTest::newRow(qPrintable(link + QLatin1Char(' ') + QLatin1String(leave)))
                    << link << QString::fromLatin1(leave);
    }
    void anAnswerAfterItsMessageLeftDoesNothing()
    {
        QFETCH(QString, link);
        QFETCH(QString, leave);
        PaneFixture fx;
        fx.services.realBoxes = true;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        CWQModelUserMessage msg = *message(41, link == QLatin1String("resend") ? 1 : 2, 0, QString());
        msg.dialogId = fx.chat.dialogId;
        msg.mimeType = QStringLiteral("application/pdf");
        msg.attachmentResId = QStringLiteral("res-plan_1");
        msg.attachmentName = QStringLiteral("plan.pdf, 3KB");
        msg.sendingState = link == QLatin1String("resend") ? -2 : 0;
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        QCOMPARE(pane->messages().size(), 1);
        if (link == QLatin1String("saveas"))
            fx.services.realResPath = makeFile(dir, QStringLiteral("plan.pdf"), 3);
        if (link == QLatin1String("delete"))
            pane->runMenuAction(41, 6);
        else if (link == QLatin1String("resend"))
            pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=send_41_1&op=retry")));
        else
            pane->slotClickedFromWebkit(
                QUrl(QStringLiteral("custom://?id=document_41_2&op=saveas&resid=res-plan_1")));
        QPointer<QDialog> asked;
        QTRY_VERIFY(asked = qobject_cast<QDialog*>(QApplication::activeModalWidget()));

        if (leave == QLatin1String("revoked")) {
            notify(WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), QVariant::fromValue(msg) } });
            QVERIFY(pane->messages().isEmpty());
        } else if (leave == QLatin1String("trimmed")) {
            pane->bubblesLeft({ 41 }, MsgShowWidget::Edge::Oldest);
            QVERIFY(pane->messages().isEmpty());
        } else if (leave == QLatin1String("pane gone")) {
            fx.pane.reset();
        }
        if (auto* files = qobject_cast<QFileDialog*>(asked.data())) {
            // What the dialog tells once a name is chosen; its own accept() may ask on.
            emit files->filesSelected({ dir.filePath(QStringLiteral("copy.pdf")) });
            files->close();
        } else if (asked) {
            asked->accept();
        }
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCoreApplication::processEvents();
        const bool acted = leave == QLatin1String("stays");
        QCOMPARE(fx.services.resentIds.size(), acted && link == QLatin1String("resend") ? 1 : 0);
        QCOMPARE(fx.services.downloads.size(), acted && link == QLatin1String("download-saveas") ? 1 : 0);
        QCOMPARE(QFile::exists(dir.filePath(QStringLiteral("copy.pdf"))),
            acted && link == QLatin1String("saveas"));
        if (acted && link == QLatin1String("delete"))
            QVERIFY(pane->messages().isEmpty());
    }

    // A download saved as a name already taken is written under another; the note after it
    // names the file written, so that opening it opens the download.
    void theSavedNoteNamesTheFileTheDownloadWrote()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        CWQModelUserMessage msg = *message(41, 2, 0, QString());
        msg.dialogId = fx.chat.dialogId;
        msg.mimeType = QStringLiteral("application/pdf");
        msg.attachmentResId = QStringLiteral("res-plan_1");
        msg.attachmentName = QStringLiteral("plan.pdf, 3KB");
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        const QString chosen = makeFile(dir, QStringLiteral("plan.pdf"), 3);
        const QString written = makeFile(dir, QStringLiteral("plan(1).pdf"), 3);
        fx.services.chosenFiles = QStringList { chosen };
        pane->slotClickedFromWebkit(
            QUrl(QStringLiteral("custom://?id=document_41_2&op=saveas&resid=res-plan_1")));
        QCOMPARE(fx.services.downloads.size(), 1);
        QVariantMap done = fx.services.downloads.first();
        done.insert(QStringLiteral("localPath"), written);
        done.insert(QStringLiteral("specFilePath"), written);
        done.insert(QStringLiteral("currSize"), 3);
        done.insert(QStringLiteral("totalSize"), 3);
        CWQNotifyCenter::instance()->wqNotifyResource(7, QStringLiteral("res-plan_1"), 0, done);
        QTRY_COMPARE(pane->messages().size(), 2);
        QCOMPARE(int(pane->messages().last()->direction), 15);
        QCOMPARE(pane->messages().last()->attachmentName, written);
    }

    // The file button's menu opens and returns at once; its entry opens the chooser.
    void theFileMenuOpensWithoutWaiting()
    {
        PaneFixture fx;
        QTemporaryDir dir;
        fx.services.chosenFiles = QStringList { makeFile(dir, QStringLiteral("a.zip"), 3) };
        fx.pane->on_btnFile_clicked();
        QPointer<QMenu> menu;
        QTRY_VERIFY(menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Local Document"));
        menu->actions().first()->trigger();
        menu->close();
        QTRY_VERIFY(!menu);
        QCOMPARE(fx.services.boxes.last(), QStringLiteral("Do you want to send 1 file?"));
    }

    void draftSurvivesSwitchingAndQuit()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTest::keyClicks(pane->inputBox(), QStringLiteral("abc"));
        pane->addPendingAttachments({ qMakePair(QStringLiteral("pic_1"), 1) });
        QVERIFY(pane->leaveChat(7, false, true));
        QCOMPARE(fx.services.stored.size(), 1);
        QCOMPARE(int(fx.services.stored.first().msg.sendingState), -1);
        QCOMPARE(fx.services.stored.first().msg.message, QStringLiteral("abc"));
        QCOMPARE(
            fx.services.stored.first().msg.extraContent, QStringLiteral("[{\"path\":\"pic_1\",\"type\":1}]"));
        QVERIFY(!pane->leaveChat(7, false, true)); // unchanged: nothing written
        QCOMPARE(fx.services.stored.size(), 1);

        // Another pane for the same row (a restart) brings the draft back.
        CWQChatDetailView again;
        again.setChatItem(&fx.chat);
        again.restoreDraft();
        QCOMPARE(again.getInputText(), QStringLiteral("abc"));
        QCOMPARE(again.getPendingAttachments().size(), 1);

        // Quitting still writes the open conversation's draft, over the same row.
        fx.services.quitting = true;
        QTest::keyClicks(pane->inputBox(), QStringLiteral("d"));
        QVERIFY(pane->leaveChat(7, true, true));
        QCOMPARE(fx.services.stored.size(), 2);
        QCOMPARE(fx.services.stored.last().msg.message, QStringLiteral("abcd"));
        QCOMPARE(fx.services.stored.last().msg.id, fx.services.stored.first().msg.id);

        // Sending takes the draft's row over.
        pane->on_btnSend_clicked();
        QCOMPARE(fx.services.stored.last().msg.id, fx.services.stored.first().msg.id);
        QVERIFY(!fx.chat.shouldShowDraft);
    }

    // The box emptied of a restored draft: the draft is deleted then and its row drawn again
    // without the mark, not when the chat is left. A reply quote put in its place keeps it.
    void anEmptiedDraftLeavesTheRowAtOnce()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        fx.chat.shouldShowDraft = 1;
        fx.chat.msgId = 42;
        fx.chat.lastChat = QStringLiteral("half a thought");
        pane->restoreDraft();
        QCOMPARE(pane->getInputText(), QStringLiteral("half a thought"));
        QSignalSpy redrawn(pane, &CWQChatDetailView::rowStateChanged);
        pane->setInputText(QStringLiteral("a quote"));
        QVERIFY(fx.chat.shouldShowDraft);
        QVERIFY(redrawn.isEmpty());
        pane->inputBox()->selectAll();
        QTest::keyClick(pane->inputBox(), Qt::Key_Backspace);
        QVERIFY(!fx.chat.shouldShowDraft);
        QVERIFY(fx.chat.lastChat.isEmpty());
        QCOMPARE(redrawn.size(), 1);
        QCOMPARE(redrawn.first().first().toString(), fx.chat.dialogId);
        QVERIFY(!pane->leaveChat(7, false, true)); // nothing is left to write
        QVERIFY(fx.services.stored.isEmpty());
    }

    void forwardToTwoConversations()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTest::keyClicks(pane->inputBox(), QStringLiteral("fwd me"));
        pane->on_btnSend_clicked();
        const quint64 id = quint64(pane->messages().first()->id);
        pane->messages().first()->sendingState = 0;
        NotifySpy added(&CWQNotifyCenter::notifyRefresh);
        for (const QString& target :
            { QStringLiteral("carol@vokara.test"), QStringLiteral("Qun-9@vokara.test") })
            notify(WQNR::NOTIFY_FORWARD_MSG, 0,
                { { QStringLiteral("srcDialogId"), fx.chat.dialogId }, { QStringLiteral("sourceType"), 0 },
                    { QStringLiteral("dialogId"), target }, { QStringLiteral("msgId"), id },
                    { QStringLiteral("dialogType"), target.startsWith(QLatin1String("Qun")) ? 0 : 2 } });
        QCOMPARE(fx.services.stored.size(), 3);
        QCOMPARE(fx.services.stored.at(1).type, 7);
        QCOMPARE(fx.services.stored.at(1).msg.dialogId, QStringLiteral("carol@vokara.test"));
        QCOMPARE(fx.services.stored.at(2).msg.dialogId, QStringLiteral("Qun-9@vokara.test"));
        QCOMPARE(fx.services.stored.at(2).msg.message, QStringLiteral("fwd me"));
        QCOMPARE(fx.services.stored.at(2).msg.serverId, 0);
        int copies = 0;
        for (const QList<QVariant>& call : added)
            copies += call.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD;
        QCOMPARE(copies, 2);
        QCOMPARE(pane->messages().size(), 1); // the copies belong to the targets' panes
    }

    void receivedMessagesTakeTheirPlace()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        auto received = [&](qint64 id, qint64 time) {
            CWQModelUserMessage msg = *message(id, 2, 0, QStringLiteral("m%1").arg(id));
            msg.dialogId = fx.chat.dialogId;
            msg.sendTime = time;
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        };
        received(1, 1000);
        received(3, 3000);
        received(2, 2000);
        received(2, 2000);
        QCOMPARE(pane->messages().size(), 3);
        QCOMPARE(pane->messages().at(1)->id, 2);
        QCOMPARE(count(*pane->view(), QStringLiteral("[id^=Root_]")), 3);
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 500, { { QStringLiteral("dialogId"), fx.chat.dialogId } },
            QStringLiteral("server says no"));
        QCOMPARE(tip(*pane), QStringLiteral("server says no"));
    }

    // A group message of someone not (or no longer) in the group's member table is labelled
    // with her own id where no name is known, never with the group's.
    void aSenderOutsideTheMemberTableIsNotNamedAfterTheGroup()
    {
        PaneFixture fx(0);
        CWQModelUserMessage msg = *message(1, 2, 0, QStringLiteral("before she joined"));
        msg.dialogId = fx.chat.dialogId;
        msg.sender = QStringLiteral("carol@vokara.test");
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        const QString text
            = js(*fx.pane->view(), QStringLiteral("document.getElementById('Root_1').textContent"))
                  .toString();
        QVERIFY2(text.contains(QStringLiteral("before she joined")), qPrintable(text));
        QVERIFY2(!text.contains(fx.chat.dialogId), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("carol@vokara.test")), qPrintable(text));
    }

    // A long run of arrivals keeps the page to its window of bubbles; the oldest leave with their
    // records, and the wheel at the top brings them back a page at a time, though the wheel had
    // last found no more. Paging up, the newest leave below the reader; at the bottom they come
    // back a page at a time, an arrival meanwhile among them. The page is at every step one run
    // of the conversation, without gaps or twins. A send while the newest are off the page starts
    // it again from the newest.
    void longRunOfArrivalsKeepsThePageBounded()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        MsgShowWidget& view = *pane->view();
        // The open's history read finds nothing stored, and the wheel at the top asks in vain.
        notify(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 0 } });
        QSignalSpy more(&view, &MsgShowWidget::signalNeedMoreHistoryMsg);
        QSignalSpy newer(&view, &MsgShowWidget::signalNeedNewerMsgs);
        for (int i = 0; i < 8; ++i)
            wheelUp(*pane);
        QCOMPARE(more.size(), 0);
        auto record = [&](qint64 id) {
            CWQModelUserMessage msg = *message(id, 2, 0, QStringLiteral("m%1").arg(id));
            msg.dialogId = fx.chat.dialogId;
            msg.serverId = id;
            msg.sendTime = 1700000000000 + id * 1000;
            return QVariant::fromValue(msg);
        };
        auto arrive = [&](qint64 id) {
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msg"), record(id) } });
        };
        const int bound = MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack;
        // The page's messages run without a gap and each has its one bubble, within the bound.
        auto oneRun = [&]() -> QString {
            const QList<CWQModelUserMessage*>& shown = pane->messages();
            const int bubbles = count(view, QStringLiteral("[id^=Root_]"));
            if (bubbles != shown.size() || bubbles >= bound)
                return QStringLiteral("%1 bubbles, %2 messages").arg(bubbles).arg(shown.size());
            for (int i = 1; i < shown.size(); ++i)
                if (shown.at(i)->id != shown.at(i - 1)->id + 1)
                    return QStringLiteral("%1 after %2").arg(shown.at(i)->id).arg(shown.at(i - 1)->id);
            return QString();
        };
        const int total = MsgShowWidget::kBubbleWindow + 3 * MsgShowWidget::kBubbleSlack + 400;
        for (int id = 1; id <= total; ++id)
            arrive(id);
        QCOMPARE(oneRun(), QString());
        QCOMPARE(pane->messages().last()->id, qint64(total));
        const qint64 firstKept = pane->messages().first()->id;
        QCOMPARE(count(view, QStringLiteral("#Root_%1").arg(firstKept - 1)), 0);
        QVERIFY(view.moreHistory);
        QVERIFY(!view.moreNewer);

        // The store's pages, as it answers them: older ones newest first, newer ones oldest first.
        qint64 newest = total;
        auto pageUp = [&] {
            view.mainFrame()->setScrollBarValue(Qt::Vertical, 0);
            const int asked = more.size();
            for (int i = 0; i < 4; ++i)
                wheelUp(*pane);
            if (more.size() != asked + 1)
                return false;
            QVariantList older;
            const qint64 first = pane->messages().first()->id;
            for (qint64 id = first - 1; id >= qMax<qint64>(1, first - 15); --id)
                older.append(record(id));
            notify(WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                    { QStringLiteral("msgs"), older } });
            return true;
        };
        auto pageDown = [&] {
            const int asked = newer.size();
            js(view, QStringLiteral("document.body.scrollTop=document.body.scrollHeight;"));
            for (int i = 0; i < 4 && newer.size() == asked; ++i)
                wheelNotch(view, false);
            if (newer.size() == asked)
                return false;
            QVariantList page;
            const qint64 last = pane->messages().last()->id;
            for (qint64 id = last + 1; id <= qMin(newest, last + 15); ++id)
                page.append(record(id));
            notify(WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                    { QStringLiteral("msgs"), page }, { QStringLiteral("newer"), true },
                    { QStringLiteral("hasNewer"), last + 15 < newest } });
            return true;
        };
        while (pane->messages().first()->id > 1) {
            QVERIFY(pageUp());
            QVERIFY2(oneRun().isEmpty(), qPrintable(oneRun()));
        }
        QVERIFY(view.moreNewer);
        QVERIFY(pane->messages().last()->id < total - 300);
        QCOMPARE(count(view, QStringLiteral("#Root_%1").arg(pane->messages().last()->id + 1)), 0);

        // An arrival waits in the store, below what the page holds.
        arrive(++newest);
        QVERIFY(!pane->findShownMessage(quint64(newest)));
        QCOMPARE(count(view, QStringLiteral("#Root_%1").arg(newest)), 0);
        while (view.moreNewer) {
            QVERIFY(pageDown());
            QVERIFY2(oneRun().isEmpty(), qPrintable(oneRun()));
        }
        QCOMPARE(pane->messages().last()->id, newest);
        QVERIFY(view.moreHistory);
        arrive(++newest);
        QCOMPARE(pane->messages().last()->id, newest);
        QCOMPARE(oneRun(), QString());

        // Paged up again, the newest off the page: a message sent again moves to the end, so the
        // page starts again from the newest with it; the store's page before it holds its old
        // copy, which it leaves out.
        for (int i = 0; i < 8; ++i)
            QVERIFY(pageUp());
        QVERIFY(view.moreNewer);
        CWQModelUserMessage* failed = pane->messages().at(10);
        failed->direction = 1;
        failed->sendingState = -2;
        const qint64 resent = failed->id;
        QVERIFY(pane->resendMessage(failed));
        QVERIFY(!view.moreNewer);
        QCOMPARE(pane->messages().size(), 1);
        QVariantList newestPage;
        for (qint64 id = newest; id > newest - 14; --id)
            newestPage.append(record(id));
        newestPage.append(record(resent));
        notify(WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                { QStringLiteral("msgs"), newestPage } });
        QCOMPARE(pane->messages().size(), 15);
        QCOMPARE(pane->messages().last()->id, resent);
        QCOMPARE(pane->messages().first()->id, newest - 13);
        QCOMPARE(count(view, QStringLiteral("#Root_%1").arg(resent)), 1);
        notify(WQNR::NOTIFY_USERMESSAGE_SENT, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("msgId"), resent } });

        // What is sent while the newest are off the page stands at the end of a new page.
        for (int i = 0; i < 20 && !view.moreNewer; ++i)
            QVERIFY(pageUp());
        QVERIFY(view.moreNewer);
        QVERIFY(count(view, QStringLiteral("#Root_%1").arg(resent)) <= 1);
        QTest::keyClicks(pane->inputBox(), QStringLiteral("sent while up"));
        pane->on_btnSend_clicked();
        QVERIFY(!view.moreNewer);
        QCOMPARE(pane->messages().size(), 1);
        QCOMPARE(pane->messages().last()->message, QStringLiteral("sent while up"));
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), 1);
    }

    // The store has nothing older, so the server's page follows: a message of the same send time
    // as the oldest shown is shown above it, one already shown is not shown twice, and the next
    // store page, asked for older than that time, would not bring it.
    void aServerPageShowsWhatSharesTheOldestTime()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        const qint64 t = 1700000000000;
        auto record = [&](qint64 id, qint64 sendTime) { return received(fx.chat.dialogId, id, sendTime); };
        auto storePage = [&](const QVariantList& msgs) {
            notify(WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                    { QStringLiteral("msgs"), msgs } });
        };
        storePage({ record(5, t + 2), record(4, t + 1), record(3, t) });
        QCOMPARE(pane->messages().size(), 3);
        emit pane->view()->signalNeedMoreHistoryMsg(-1);
        storePage({});
        notify(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                { QStringLiteral("count"), 3 }, { QStringLiteral("oldestServerId"), 0 },
                { QStringLiteral("msgs"), QVariantList { record(3, t), record(2, t), record(1, t - 1) } } });
        QList<qint64> shown;
        for (const CWQModelUserMessage* msg : pane->messages())
            shown.append(msg->id);
        QCOMPARE(shown, (QList<qint64> { 1, 2, 3, 4, 5 }));
        for (int id = 1; id <= 5; ++id)
            QCOMPARE(count(*pane->view(), QStringLiteral("#Root_%1").arg(id)), 1);
    }

    // A synchronisation's batch on an open page: what is older than the page is left to paging,
    // which goes on from the page's oldest; what falls inside takes its place, labelled against
    // the nearest label before it; a bubble drawn again keeps its label, a removed one hands it
    // to the next; a long run inside the page keeps its bound.
    void aSynchronisedBatchKeepsThePageTrue()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        MsgShowWidget& view = *pane->view();
        const qint64 t0 = 1700000040000; // a whole minute
        auto at = [t0](qint64 id) { return t0 + (id - 26) * 30000; }; // two a minute
        auto record = [&](qint64 id, qint64 sendTime, int action = WQ::SYNC_CMD_ACTION_ADD) {
            return received(fx.chat.dialogId, id, sendTime, action);
        };
        auto storePage = [&](qint64 newest, qint64 oldest) {
            QVariantList msgs;
            for (qint64 id = newest; id >= oldest; --id)
                msgs << record(id, at(id));
            notify(WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("reqCount"), 15 },
                    { QStringLiteral("msgs"), msgs } });
        };
        auto sync = [&](const QVariantList& msgs) {
            notify(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), msgs.size() },
                    { QStringLiteral("msgs"), msgs } });
        };
        auto shown = [&] {
            QList<qint64> ids;
            for (const CWQModelUserMessage* msg : pane->messages())
                ids << msg->id;
            return ids;
        };
        auto labelled = [&] {
            QList<qint64> ids;
            for (const CWQModelUserMessage* msg : pane->messages())
                if (view.hasTimeLabel(quint64(msg->id)))
                    ids << msg->id;
            return ids;
        };
        storePage(40, 26);
        QCOMPARE(labelled(), (QList<qint64> { 26, 30, 34, 38 }));

        // The whole run again, with what came before it, one inside it and one after it. The one
        // inside is a minute after the label before it, though minutes from the newest label.
        QVariantList batch;
        for (qint64 id = 1; id <= 40; ++id)
            batch << record(id, at(id));
        batch << record(100, t0 + 75000) << record(200, at(40) + 4 * 60000);
        sync(batch);
        QList<qint64> expected { 26, 27, 28, 100 };
        for (qint64 id = 29; id <= 40; ++id)
            expected << id;
        expected << 200;
        QCOMPARE(shown(), expected);
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), expected.size());
        QCOMPARE(labelled(), (QList<qint64> { 26, 30, 34, 38, 200 }));

        emit view.signalNeedMoreHistoryMsg(-1);
        storePage(25, 11);
        QCOMPARE(shown().first(), qint64(11));
        QCOMPARE(shown().mid(0, 16),
            (QList<qint64> { 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 }));

        // Changed elsewhere: drawn again with its label or without; deleted: its label goes on.
        sync({ record(30, at(30), WQ::SYNC_CMD_ACTION_UPDATE), record(29, at(29), WQ::SYNC_CMD_ACTION_UPDATE),
            record(34, at(34), WQ::SYNC_CMD_ACTION_DEL) });
        QVERIFY(!pane->findShownMessage(34));
        const QList<qint64> labels = labelled();
        QVERIFY2(labels.contains(30) && !labels.contains(29) && labels.contains(35),
            qPrintable(QStringLiteral("%1").arg(labels.size())));

        // A long run that falls inside the page.
        batch.clear();
        for (qint64 id = 1000; id < 1300; ++id)
            batch << record(id, at(39) + id - 999);
        sync(batch);
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), pane->messages().size());
        QVERIFY(pane->messages().size() < MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack);
    }

    // Our own message stamped by a wall clock two hours ahead, then given the server's time: of
    // the arrivals after it only the first, minutes later, is labelled, not every one.
    void aClockAheadLabelsOnlyTheNextMinutes()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        const qint64 t0 = 1700000040000;
        auto sync = [&](qint64 id, qint64 sendTime, int action) {
            notify(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 1 },
                    { QStringLiteral("msgs"),
                        QVariantList { received(fx.chat.dialogId, id, sendTime, action) } } });
        };
        sync(1, t0, WQ::SYNC_CMD_ACTION_ADD);
        sync(2, t0 + 2 * 3600 * 1000, WQ::SYNC_CMD_ACTION_ADD);
        sync(2, t0 + 30000, WQ::SYNC_CMD_ACTION_UPDATE);
        for (qint64 id = 3; id <= 6; ++id)
            sync(id, t0 + 5 * 60000 + (id - 3) * 20000, WQ::SYNC_CMD_ACTION_ADD);
        QList<qint64> shown;
        QList<qint64> labelled;
        for (const CWQModelUserMessage* msg : pane->messages()) {
            shown << msg->id;
            if (pane->view()->hasTimeLabel(quint64(msg->id)))
                labelled << msg->id;
        }
        QCOMPARE(shown, (QList<qint64> { 1, 2, 3, 4, 5, 6 }));
        QCOMPARE(labelled, (QList<qint64> { 1, 2, 3 }));
    }

    // A replay after a reconnection puts messages among the bubbles of a full page whose reader is
    // at the end, one at a time and in a batch, between new arrivals: each takes its place by its
    // send time in the page and the list alike, the reader stays at the end with the newest in
    // sight, and a bubble within two minutes of those before it shows no time, though the labels
    // of the page have left with its oldest bubbles.
    void insertsIntoAFullPageAtTheEndKeepOrderEndAndLabels()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        MsgShowWidget& view = *pane->view();
        notify(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 0 } });
        const qint64 t0 = 1700000040000;
        auto record = [&](qint64 id, qint64 sendTime) { return received(fx.chat.dialogId, id, sendTime); };
        auto arrive = [&](qint64 id, qint64 sendTime) {
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), record(id, sendTime) } });
        };
        // Ten a second: a minute holds them all, and only the first shows its time.
        auto at = [t0](qint64 n) { return t0 + n * 100; };
        // The page in the list's order, the page's order and by send time, with its labels.
        auto pageFault = [&]() -> QString {
            const QList<CWQModelUserMessage*>& shown = pane->messages();
            QStringList ids;
            for (const CWQModelUserMessage* msg : shown)
                ids << QStringLiteral("Root_%1").arg(msg->id);
            const QString onPage = js(view,
                QStringLiteral("Array.prototype.map.call(document.querySelectorAll('[id^=Root_]'),"
                               "function(e){return e.id;}).join(',')"))
                                       .toString();
            if (onPage != ids.join(QLatin1Char(',')))
                return QStringLiteral("page %1, list %2").arg(onPage, ids.join(QLatin1Char(',')));
            for (int i = 1; i < shown.size(); ++i)
                if (shown.at(i)->sendTime < shown.at(i - 1)->sendTime)
                    return QStringLiteral("%1 after %2").arg(shown.at(i)->id).arg(shown.at(i - 1)->id);
            for (const CWQModelUserMessage* msg : shown)
                if (view.hasTimeLabel(quint64(msg->id)))
                    return QStringLiteral("%1 labelled").arg(msg->id);
            if (shown.size() >= MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack)
                return QStringLiteral("%1 bubbles").arg(shown.size());
            if (!view.atEnd() || view.moreNewer)
                return QStringLiteral("not at the end: %1 of %2")
                    .arg(view.scrollValue())
                    .arg(view.mainFrame()->scrollBarMaximum(Qt::Vertical));
            return QString();
        };
        qint64 newest = 0;
        for (; newest < 249; ++newest)
            arrive(newest + 1, at(newest + 1));
        QVERIFY(view.hasTimeLabel(quint64(newest)) == false);
        QCOMPARE(pageFault(), QString());
        QCOMPARE(pane->messages().size(), 199);

        qint64 replayed = 10000;
        for (int round = 0; round < 60; ++round) {
            // One among the older half of the page, and a batch of three among the newer half.
            const QList<CWQModelUserMessage*>& shown = pane->messages();
            const qint64 low = shown.at(shown.size() / 4)->sendTime;
            arrive(++replayed, low + 1);
            QVERIFY2(
                pageFault().isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + pageFault()));
            const qint64 high = pane->messages().at(pane->messages().size() * 3 / 4)->sendTime;
            QVariantList batch;
            for (int i = 0; i < 3; ++i)
                batch << record(++replayed, high + 1 + i);
            notify(WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), batch.size() },
                    { QStringLiteral("msgs"), batch } });
            QVERIFY2(
                pageFault().isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + pageFault()));
            ++newest;
            arrive(newest, at(newest));
            QCOMPARE(pane->messages().last()->id, newest);
            QVERIFY2(
                pageFault().isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + pageFault()));
        }
    }

    // Arrivals while the reader is above the end: every bubble stays until the page is full, then
    // they wait in the store and the bottom pages them in.
    void arrivalsWhileReadingAboveStopAtTheBound()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        MsgShowWidget& view = *pane->view();
        notify(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 0 } });
        auto arrive = [&](qint64 id) {
            CWQModelUserMessage msg = *message(id, 2, 0, QStringLiteral("m%1").arg(id));
            msg.dialogId = fx.chat.dialogId;
            msg.serverId = id;
            msg.sendTime = 1700000000000 + id * 1000;
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        };
        for (qint64 id = 1; id <= 100; ++id)
            arrive(id);
        view.mainFrame()->setScrollBarValue(Qt::Vertical, 0);
        QSignalSpy newer(&view, &MsgShowWidget::signalNeedNewerMsgs);
        const int bound = MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack;
        for (qint64 id = 101; id <= 2 * bound; ++id)
            arrive(id);
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), bound);
        QCOMPARE(pane->messages().size(), bound);
        QCOMPARE(pane->messages().first()->id, qint64(1));
        QVERIFY(view.moreNewer);
        js(view, QStringLiteral("document.body.scrollTop=document.body.scrollHeight;"));
        for (int i = 0; i < 4 && newer.isEmpty(); ++i)
            wheelNotch(view, false);
        QCOMPARE(newer.size(), 1);
    }

    // What is still under way keeps its bubble and every newer one: an upload's message leaves
    // neither its record nor the page.
    void messageUnderWayStaysOnThePage()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        notify(WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId }, { QStringLiteral("count"), 0 } });
        QTemporaryDir dir;
        pane->addPendingAttachments({ qMakePair(makeFile(dir, QStringLiteral("a.png"), 1), 0) });
        pane->on_btnSend_clicked();
        QCOMPARE(pane->messages().size(), 1);
        QCOMPARE(fx.services.posted.size(), 1);
        const qint64 uploading = pane->messages().first()->id;
        const int total = MsgShowWidget::kBubbleWindow + 2 * MsgShowWidget::kBubbleSlack;
        for (int id = 1; id <= total; ++id) {
            CWQModelUserMessage msg = *message(1000 + id, 2, 0, QStringLiteral("m%1").arg(id));
            msg.dialogId = fx.chat.dialogId;
            msg.sendTime = QDateTime::currentMSecsSinceEpoch() + id * 1000;
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        }
        QCOMPARE(pane->messages().size(), total + 1);
        QCOMPARE(pane->messages().first()->id, uploading);
        QCOMPARE(count(*pane->view(), QStringLiteral("[id^=Root_]")), total + 1);
    }

    // A file card's size line: the one the message's text carries, else the resource record's
    // (the text of some senders, and so the stored message after a restart, has none).
    void aFileCardShowsItsSize_data()
    {
        QTest::addColumn<QString>("attachmentName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the text") << QStringLiteral("plan.pdf, 3KB") << QStringLiteral("3KB");
        QTest::newRow("from the record") << QStringLiteral("plan.pdf") << CWQCommon::formatFileSize(5 << 20);
    }
    void aFileCardShowsItsSize()
    {
        QFETCH(QString, attachmentName);
        QFETCH(QString, shown);
        struct Records : CWQStoreLookup {
            QVariantMap getResource(quint64, const QString& resId) const override
            {
                return resId == QLatin1String("res-plan_1")
                    ? QVariantMap { { QStringLiteral("size"), 5 << 20 } }
                    : QVariantMap();
            }
        } records;
        CWQStoreLookup::install(&records);
        const auto restore = qScopeGuard([] { CWQStoreLookup::install(nullptr); });
        PaneFixture fx;
        CWQModelUserMessage msg = *message(42, 2, 0, QString());
        msg.dialogId = fx.chat.dialogId;
        msg.mimeType = QStringLiteral("application/pdf");
        msg.attachmentResId = QStringLiteral("res-plan_1");
        msg.attachmentName = attachmentName;
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        QCOMPARE(fx.pane->messages().size(), 1);
        QTRY_VERIFY(fx.pane->view()->mainFrame()->toPlainText().contains(QStringLiteral("plan.pdf")));
        QVERIFY2(fx.pane->view()->mainFrame()->toPlainText().contains(shown),
            qPrintable(fx.pane->view()->mainFrame()->toPlainText()));
    }

    void onlyOurOwnSavedFilesOpen()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        const QString file = makeFile(dir, QStringLiteral("saved.zip"), 3);
        auto push = [&](qint64 id, qint64 serverId) {
            CWQModelUserMessage msg = *message(id, 15, 1, QString());
            msg.dialogId = fx.chat.dialogId;
            msg.serverId = serverId;
            msg.attachmentName = file;
            msg.sendTime = 1000 + id;
            notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
                { { QStringLiteral("dialogId"), fx.chat.dialogId },
                    { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        };
        push(1, 555); // came from the server: its path was chosen by someone else
        push(2, 0); // the note this client wrote after a save
        pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=system_1_15&op=openFile")));
        QVERIFY(fx.services.opened.isEmpty());
        pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=system_2_15&op=openFile")));
        QCOMPARE(fx.services.opened, QStringList { file });
        pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=system_2_15&op=openDir")));
        QCOMPARE(fx.services.folders, QStringList { file });
    }

    void menuEntriesFollowTheMessage_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("contentType");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("sent text") << 1 << 0 << 0 << 0 << QString() << QList<int> { 0, 1, 3, 4, 5, 6 };
        QTest::newRow("received text") << 2 << 0 << 0 << 0 << QString() << QList<int> { 0, 1, 3, 4, 6 };
        QTest::newRow("own failed text") << 1 << -2 << 0 << 0 << QString() << QList<int> { 0, 2, 6 };
        QTest::newRow("vote") << 1 << 0 << 3 << 0 << QString() << QList<int> { 0, 3, 6 };
        QTest::newRow("voice") << 2 << 0 << 0 << 1 << QStringLiteral("voice") << QList<int> { 1, 3, 6 };
    }
    void menuEntriesFollowTheMessage()
    {
        QFETCH(int, direction);
        QFETCH(int, state);
        QFETCH(int, category);
        QFETCH(int, contentType);
        QFETCH(QString, mime);
        QFETCH(QList<int>, entries);
        PaneFixture fx;
        CWQModelUserMessage msg = *message(
            1, direction, contentType, mime == QLatin1String("voice") ? QString() : QStringLiteral("x"));
        msg.sendingState = qint8(state);
        msg.category = category;
        msg.mimeType = mime;
        QCOMPARE(fx.pane->menuEntries(msg), entries);
    }

    void replyQuotesAboveTheCursor()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        CWQModelUserMessage msg = *message(5, 2, 0, QStringLiteral("original"));
        msg.dialogId = fx.chat.dialogId;
        msg.sendTime = QDateTime(QDate(2026, 3, 4), QTime(9, 7)).toMSecsSinceEpoch();
        notify(WQNR::NOTIFY_USERMESSAGE_RECV, 0,
            { { QStringLiteral("dialogId"), fx.chat.dialogId },
                { QStringLiteral("msg"), QVariant::fromValue(msg) } });
        pane->runMenuAction(quint64(pane->messages().first()->id), 3);
        QVERIFY(
            pane->inputBox()->toPlainText().startsWith(QStringLiteral("\n\n[Reply]\nBob  03-04 09:07\n")));
        QCOMPARE(pane->inputBox()->textCursor().position(), 0);
        // Delete asks first and takes the bubble away.
        fx.services.boxAnswer = 0;
        pane->runMenuAction(quint64(pane->messages().first()->id), 6);
        QCOMPARE(pane->messages().size(), 1);
        fx.services.boxAnswer = 1;
        pane->runMenuAction(quint64(pane->messages().first()->id), 6);
        QVERIFY(pane->messages().isEmpty());
        QCOMPARE(count(*pane->view(), QStringLiteral("#Root_5")), 0);
    }

    void clearingCancelsEveryTransferOnce()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        QTemporaryDir dir;
        pane->addPendingAttachments({ qMakePair(makeFile(dir, QStringLiteral("c1.png"), 1), 0),
            qMakePair(makeFile(dir, QStringLiteral("c2.png"), 1), 0),
            qMakePair(makeFile(dir, QStringLiteral("c3.png"), 1), 0) });
        pane->on_btnSend_clicked();
        const int keys = pane->resources().size();
        QVERIFY(keys >= 3);
        pane->clearPane();
        QCOMPARE(fx.services.cancelled.size(), keys);
        QVERIFY(pane->messages().isEmpty());
    }
};

VK_TEST_MAIN(TestChatPane)
#include "tst_chatpane.moc"
