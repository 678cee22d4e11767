// The chat pane of one user against the local server with a second user signed in beside
// it: what is typed and sent in the pane arrives at the other client, texts, emoticons,
// pictures and files; the bubble shows "sent" only after the server's answer; a revoke
// takes the message away; a message sent while the server is down is marked failed and
// goes out when it is resent after the server is back. Pictures once on disk show from there:
// forwarded to a group, and in the history after a restart with the server gone.
#include "ChatTestSupport.h"

#include "../modules/TwoUserRig.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatModuleServices.h"
#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"
#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"
#include "chat/MsgVoiceClips.h"
#include "core/CKLFaceData.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUnopenedFileNotice.h"
#include "core/CWQUtil.h"
#include "documents/CWQDocListDialogEx.h"
#include "documents/CWQDocListModelEx.h"
#include "documents/CWQDocListTableviewEx.h"
#include "documents/CWQMyDocuments.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/DocumentPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelDocument.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQAnimate.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQCommonDB.h"
#include "store/CWQResourceDB.h"
#include "support/FakeLauncher.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalDemoFiles.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using namespace ChatTest;

namespace {
const quint64 kPlatA = 7301;
const quint64 kPlatB = 7302;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");
const QString kGroup = QStringLiteral("Qun-101@local.vokara");
const QString kNoGroup = QStringLiteral("Qun-101"); // the group's number without its domain

// A client data folder of the test's own while it lives: the shared one holds messages of earlier
// functions' servers, whose ids a new server hands out again.
class OwnDataFolder {
public:
    explicit OwnDataFolder(const QString& path)
        : m_shared(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
        CWQSettingsGlobal::instance()->load();
    }
    ~OwnDataFolder()
    {
        qputenv("XDG_DATA_HOME", m_shared);
        CWQSettingsGlobal::instance()->load();
    }

private:
    QByteArray m_shared;
};

// The module services, with one user's platform (A's unless set) as the pane's current one.
class PlatformServices : public CWQChatModuleServices {
public:
    quint64 platId = kPlatA;
    quint64 currentPlatId() override { return platId; }
    // Confirmations are answered with OK at once, or when the test answers the held one.
    bool holdAnswers = false;
    std::function<void()> held;
    void question(const QString&, const QObject*, std::function<void()> confirmed, const QString&) override
    {
        if (holdAnswers)
            held = std::move(confirmed);
        else
            confirmed();
    }
    // The Save As dialog is answered with this path when one is set.
    QString saveAnswer;
    // The names the dialog was to propose, in order.
    QStringList offered;
    void saveFile(
        const QString& source, const QObject* context, std::function<void(const QString&)> chosen) override
    {
        offered << source;
        if (saveAnswer.isEmpty())
            CWQChatModuleServices::saveFile(source, context, std::move(chosen));
        else
            chosen(saveAnswer);
    }
    // The folders the pane asked to show.
    QStringList shownFolders;
    void showInFolder(const QString& path) override { shownFolders << path; }
};
} // namespace

class TestChatPaneEndToEnd : public QObject, public TwoUserRig {
    Q_OBJECT

public:
    TestChatPaneEndToEnd()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

private slots:
    void initTestCase()
    {
        loadSettings();
        CWQNotifyCenter::registerMetaTypes();
        CWQPtclTimings timings = fastTimings(3000);
        // A connection whose attempts all failed tries again when the receive silence reaches
        // the reconnect limit; the heartbeats keep a working one from reaching it.
        timings.heartbeatBusyMs = 1000;
        timings.heartbeatIdleMs = 1000;
        timings.reconnectBusyMs = 10000;
        timings.reconnectIdleMs = 10000;
        CWQUniPlatManager::setConnectionTimings(timings);
    }

    void init()
    {
        QVERIFY2(startRig(), qPrintable(m_server->error()));
        CWQChatPaneServices::install(&m_services);
    }

    void cleanup()
    {
        m_services.holdAnswers = false;
        m_services.held = nullptr;
        m_pane.reset();
        CWQChatPaneServices::install(nullptr);
        MsgViewServices::install(nullptr);
        m_services.platId = kPlatA;
        stopRig();
    }

    void typedMessagesReachTheOtherUser()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        openPane();
        const QString face = CKLFaceData::instance()->getFaceItemByIndex(0, 2)->textFace;
        QTest::keyClicks(m_pane->inputBox(), QStringLiteral("hello Bob"));
        m_pane->insertFaceText(face);
        m_pane->on_btnSend_clicked();
        QCOMPARE(m_pane->messages().size(), 1);
        QVERIFY(VkTest::waitUntil([&] { return received().size() == 1; }));
        QCOMPARE(received().first(), QStringLiteral("hello Bob") + face);
        QVERIFY(VkTest::waitUntil([&] { return m_pane->messages().first()->sendingState == 0; }));
        QVERIFY(m_pane->messages().first()->serverId > 0);

        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString picture = m_state->filePath(QStringLiteral("photo.png"));
        QVERIFY(image.save(picture, "PNG"));
        const QString file = m_state->filePath(QStringLiteral("report.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'r'));
        out.close();
        m_pane->addPendingAttachments({ qMakePair(picture, 0) });
        m_pane->on_btnSend_clicked();
        m_pane->sendFiles({ file });
        QVERIFY(VkTest::waitUntil([&] { return received().size() == 3; }));
        QVERIFY2(VkTest::waitUntil(
                     [&] {
                         for (const CWQModelUserMessage* msg : m_pane->messages())
                             if (msg->sendingState != 0)
                                 return false;
                         return m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT).size() == 3;
                     },
                     VkTest::kWaitLimitMs),
            qPrintable(states()));
        const QList<NotifyLog::Entry> pushes = m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV);
        QStringList mimes;
        for (const NotifyLog::Entry& push : pushes)
            mimes
                << CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg"))).mimeType;
        QVERIFY(mimes.contains(QStringLiteral("image/png")));
        QVERIFY(mimes.contains(QStringLiteral("application/pdf")));
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_e2e.png"));

        // Revoke: the other side is told, this pane takes the bubble away.
        CWQModelUserMessage* first = nullptr;
        for (CWQModelUserMessage* msg : m_pane->messages())
            if (msg->message == QStringLiteral("hello Bob") + face)
                first = msg;
        QVERIFY(first);
        const qint64 revokedId = first->id;
        m_services.revokeMessage(
            kPlatA, first->dialogId, quint64(first->id), quint64(first->serverId), first->recordDomain);
        QVERIFY(VkTest::waitUntil([&] { return m_pane->findShownMessage(quint64(revokedId)) == nullptr; }));
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE).isEmpty(); },
            VkTest::kWaitLimitMs));
    }

    // The receiver's pane with the message view's services the program installs: a picture and
    // a voice clip from the other user show, the picture with its downloaded thumbnail, the clip
    // with its WAV copy and length.
    void receivedPictureAndVoiceClipAreShown()
    {
        QVERIFY(openReceiversPane());

        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(0xd0, 0x60, 0x20));
        const QString picturePath = m_state->filePath(QStringLiteral("sunset.png"));
        QVERIFY(image.save(picturePath, "PNG"));
        const QString clipPath = m_state->filePath(QStringLiteral("hello.amr"));
        QVERIFY(QFile::copy(VkTest::sourcePath(QStringLiteral("tests/core/data/tone_nb.amr")), clipPath));
        const CWQModelResourceInfo picture = upload(picturePath);
        const CWQModelResourceInfo clip = upload(clipPath);
        QVERIFY(!picture.resourceId.isEmpty() && !clip.resourceId.isEmpty());
        QVERIFY(VkTest::waitUntil([&] { return finished(picture.resourceId + QStringLiteral("_200")); }));
        sendAttachment(picture, picture.mimeType, QStringLiteral("[picture]"));
        sendAttachment(clip, QStringLiteral("voice"), QStringLiteral("[voice]"));

        const WebkitWidget& view = *m_pane->view();
        const QString img = QStringLiteral("img[class=\"%1_200\"]").arg(picture.resourceId);
        QVERIFY2(VkTest::waitUntil([&] {
            return attr(view, img, QStringLiteral("src")).startsWith(QLatin1String("file:"))
                && js(view, QStringLiteral("document.querySelector('%1').naturalWidth").arg(img)).toInt() > 0;
        }),
            qPrintable(attr(view, img, QStringLiteral("src"))));
        const QString voice = QStringLiteral("[id=\"%1\"]").arg(MsgHtml::resourceElementId(clip.resourceId));
        // Shown with its length; decoded only once it is played.
        QVERIFY(VkTest::waitUntil(
            [&] { return text(view, voice + QStringLiteral(" span")).contains(QLatin1String("''")); }));
        QVERIFY(!voiceLink(view, voice).contains(QLatin1String(".wav")));
        QVERIFY(wavCopiesOf(clip.resourceId).isEmpty());
        m_pane->view()->slotClickedLink(QUrl(voiceLink(view, voice)));
        QVERIFY(VkTest::waitUntil([&] { return voiceLink(view, voice).contains(QLatin1String(".wav")); }));
        const QString wav = QUrlQuery(QUrl(voiceLink(view, voice)))
                                .queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
        // Decoded: the WAV copy holds samples after its 44-byte header.
        QVERIFY(QFileInfo(QUrl(wav).toLocalFile()).size() > 44);
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_received.png"));
    }

    // A picture another user sends whose server copy lies about its size, in every format a page
    // decodes: the page shows the downloaded file only when it is no larger than shown, else
    // the gate's scaled still copy, else a file icon with its word (also when the data behind a
    // good header is damaged).
    void aReceivedPictureReachesThePageOnlyThroughTheGate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("png") << PictureBombs::png(320, 240) << "itself";
        QTest::newRow("jpeg naming 20000 x 20000") << PictureBombs::jpeg(20000, 20000) << "copy";
        QTest::newRow("jpeg naming 50000 x 50000") << PictureBombs::jpeg(50000, 50000) << "too large";
        QTest::newRow("gif of 10000 frames") << PictureBombs::gif(120, 90, 10000) << "copy";
        QTest::newRow("png of 16000 x 16000") << PictureBombs::png(16000, 16000) << "too large";
        QTest::newRow("webp of 11000 x 11000") << PictureBombs::webp(11000, 11000) << "too large";
        // Its decoder would hold every coefficient of the whole, however small it is shown.
        QTest::newRow("progressive jpeg naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000, true) << "too large";
        // Its header passes; its data ends a third of the way through.
        QTest::newRow("damaged png of 6000 x 6000")
            << PictureBombs::png(6000, 6000).chopped(3000) << "cannot be shown";
    }
    void aReceivedPictureReachesThePageOnlyThroughTheGate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QVERIFY(openReceiversPane());
        CWQModelResourceInfo picture;
        picture.resourceId = QStringLiteral("hostile-%1").arg(qHash(QByteArray(QTest::currentDataTag())));
        picture.fileName = QStringLiteral("picture.png");
        // What the server holds as the bubble's copy is what the sender made of it.
        m_server->server()->resources().files().putResource(picture.resourceId + QStringLiteral("_200"),
            bytes, picture.fileName, QStringLiteral("image/png"));
        sendAttachment(picture, QStringLiteral("image/png"), QStringLiteral("[picture]"));

        const WebkitWidget& view = *m_pane->view();
        const QString img = QStringLiteral("img[class=\"%1_200\"]").arg(picture.resourceId);
        const QString fileIcon = CWQCommon::getFileIconUrl(QStringLiteral("image/png"));
        QVERIFY2(VkTest::waitUntil([&] {
            const QString src = attr(view, img, QStringLiteral("src"));
            return src == fileIcon || showsFile(img);
        }),
            qPrintable(attr(view, img, QStringLiteral("src"))));
        const QString src = attr(view, img, QStringLiteral("src"));
        if (shown == QLatin1String("too large") || shown == QLatin1String("cannot be shown")) {
            QCOMPARE(src, fileIcon);
            QCOMPARE(attr(view, img, QStringLiteral("title")),
                shown == QLatin1String("too large") ? QStringLiteral("The picture is too large to show")
                                                    : QStringLiteral("The picture cannot be shown"));
            return;
        }
        const QString file = QUrl(src).toLocalFile();
        QVERIFY2(
            CWQUtil::isInsideFolder(CWQSettingsGlobal::instance()->getResPath(), file), qPrintable(file));
        const QSize size = QImageReader(file).size();
        QVERIFY2(size.width() <= 1024 && size.height() <= 1024, qPrintable(file));
        QCOMPARE(
            QFileInfo(file).fileName().startsWith(QLatin1String("shown_")), shown == QLatin1String("copy"));
        if (shown == QLatin1String("copy"))
            QCOMPARE(QImageReader(file).imageCount(), 1);
        m_pane->grab().save(
            outputFolder() + QStringLiteral("/chat_pane_gated_%1.png").arg(picture.resourceId));
    }

    // A clip of one-byte frames, sent as it is: 2 MB that would decode to 671 MB of WAV. Shown,
    // it says it is too long; played, it is refused; nothing is decoded or written.
    void aVoiceClipLongerThanARecordingIsRefused()
    {
        QVERIFY(openReceiversPane());
        const QString clipPath = m_state->filePath(QStringLiteral("bomb.amr"));
        QFile bomb(clipPath);
        QVERIFY(bomb.open(QIODevice::WriteOnly));
        bomb.write(QByteArray("#!AMR\n") + QByteArray(2 << 20, '\x7c'));
        bomb.close();
        const CWQModelResourceInfo clip = upload(clipPath);
        QVERIFY(!clip.resourceId.isEmpty());
        sendAttachment(clip, QStringLiteral("voice"), QStringLiteral("[voice]"));
        const WebkitWidget& view = *m_pane->view();
        const QString voice = QStringLiteral("[id=\"%1\"]").arg(MsgHtml::resourceElementId(clip.resourceId));
        const QString tooLong = QStringLiteral("too long to play");
        QVERIFY(VkTest::waitUntil([&] { return text(view, voice + QStringLiteral(" span")) == tooLong; }));
        // Played: refused with the same word, the link still without a copy to play.
        QSignalSpy answered(MsgVoiceClips::instance(), &MsgVoiceClips::clipKnown);
        m_pane->view()->slotClickedLink(QUrl(voiceLink(view, voice)));
        QVERIFY(VkTest::waitUntil([&] { return !answered.isEmpty() && answered.last().at(2).toBool(); }));
        QVERIFY(answered.last().at(1).toMap().value(QStringLiteral("tooLong")).toBool());
        QCOMPARE(text(view, voice + QStringLiteral(" span")), tooLong);
        QVERIFY(!voiceLink(view, voice).contains(QLatin1String(".wav")));
        // Bytes written: no WAV copy of the clip anywhere in the data folder.
        QVERIFY2(wavCopiesOf(clip.resourceId).isEmpty(), qPrintable(wavCopiesOf(clip.resourceId).join(' ')));
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_voice_too_long.png"));
    }

    // An enciphered file from the other user is saved as the file the user can open: downloaded
    // and saved as, then saved as again from the copy on disk, each followed by its file-saved
    // note; the record keeps naming the stored form, kept in the program's folder. Opened from
    // the disk, it is deciphered first and the plain copy goes to the desktop, which the saves'
    // decipherments never ask; its folder is the plain copy's in the documents folder.
    void anEncipheredFileIsSavedPlain()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 0).isEmpty());
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        // Enciphered files come from the resource download server the server names.
        QVERIFY(m_server->startWeb());
        CWQModelRealServerInfo named;
        named.fromMap(m_server->server()->ownServerInfo());
        CWQModelRealServerInfo account = MessageSignInLink::account(kPlatB, m_server->port());
        account.serverAttr.resDownloadServer = named.serverAttr.resDownloadServer;
        CWQBuilder::instance()->createPlat(account);
        QVERIFY(openReceiversPane());
        const QString resId = QStringLiteral("lib-res-5");
        const QString title = QStringLiteral("保密协议 NDA.pdf");
        const QByteArray plain = CWQLocalDemoFiles::draw(QStringLiteral("pdf"), title);
        CWQModelResourceInfo nda;
        nda.resourceId = resId;
        nda.fileName = QStringLiteral("%1, %2 B").arg(title).arg(plain.size());
        sendAttachment(nda, QStringLiteral("application/pdf"), title);
        const CWQModelUserMessage* received = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return (received = shownAttachment(resId)) != nullptr; }));
        const QUrl saveAs(QStringLiteral("custom://?id=document_%1_%2&op=saveas&resid=%3")
                              .arg(received->id)
                              .arg(received->direction)
                              .arg(resId));
        const auto bytesOf = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto notedAs = [&](const QString& path) {
            for (const CWQModelUserMessage* msg : m_pane->messages())
                if (msg->direction == 15 && msg->attachmentName == path)
                    return true;
            return false;
        };
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        QVERIFY(resources->getRealResPath(kPlatB, resId).isEmpty());

        // Not on disk yet: downloaded into the chosen file, which then holds the plain form.
        m_services.saveAnswer = m_state->filePath(QStringLiteral("downloaded NDA.pdf"));
        m_pane->slotClickedFromWebkit(saveAs);
        QVERIFY(VkTest::waitUntil([&] { return notedAs(m_services.saveAnswer); }));
        QCOMPARE(bytesOf(m_services.saveAnswer), plain);
        const QString stored = resources->getRealResPath(kPlatB, resId);
        QVERIFY(!stored.isEmpty() && QFileInfo(stored) != QFileInfo(m_services.saveAnswer));
        QVERIFY(bytesOf(stored) != plain);

        // On disk: saved from the stored form, deciphered anew.
        const QVariantMap cipher = resources->getEncryptionStatus(kPlatB, resId).toMap();
        QVERIFY(QFile::remove(cipher.value(QStringLiteral("decFilePath")).toString()));
        m_services.saveAnswer = m_state->filePath(QStringLiteral("saved NDA.pdf"));
        m_pane->slotClickedFromWebkit(saveAs);
        // Proposed under the file's name, not the stored form's.
        QCOMPARE(m_services.offered.last(), title);
        QVERIFY(VkTest::waitUntil([&] { return notedAs(m_services.saveAnswer); }));
        QCOMPARE(bytesOf(m_services.saveAnswer), plain);
        m_services.saveAnswer.clear();

        // Opened from the disk without a plain copy: a failed decipherment is told and opens
        // nothing; a whole one is opened, once.
        const QString copy = cipher.value(QStringLiteral("decFilePath")).toString();
        const QUrl open(QStringLiteral("custom://?id=document_%1_%2&op=open&resid=%3")
                            .arg(received->id)
                            .arg(received->direction)
                            .arg(resId));
        QVERIFY(QFile::remove(copy) && QDir().mkpath(copy));
        m_pane->slotClickedFromWebkit(open);
        QVERIFY(VkTest::waitUntil([&] {
            return m_pane->view()->tipLabel()->text() == QStringLiteral("The file could not be opened");
        }));
        QVERIFY(QDir(copy).removeRecursively());
        QVERIFY(FakeLauncher::asked(bin.path()).isEmpty());
        m_pane->slotClickedFromWebkit(open);
        const QStringList opened {
            QUrl::fromLocalFile(QFileInfo(copy).absoluteFilePath()).toString(QUrl::FullyEncoded)
        };
        QVERIFY2(VkTest::waitUntil([&] { return FakeLauncher::asked(bin.path()) == opened; }),
            qPrintable(FakeLauncher::asked(bin.path()).join(QLatin1Char(' '))));
        QCOMPARE(bytesOf(copy), plain);

        // Its folder shows the plain copy under the file's name in the documents folder, not the
        // stored form kept in the program's folder.
        m_services.shownFolders.clear();
        m_pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=document_%1_%2&op=openDir&resid=%3")
                                               .arg(received->id)
                                               .arg(received->direction)
                                               .arg(resId)));
        // Found off the window thread, then shown.
        QVERIFY(VkTest::waitUntil([&] { return m_services.shownFolders.size() == 1; }));
        const QFileInfo shown(m_services.shownFolders.first());
        QCOMPARE(shown.fileName(), title);
        QCOMPARE(
            shown.absolutePath(), QFileInfo(CWQSettingsGlobal::instance()->getDocPath()).absoluteFilePath());
        QCOMPARE(bytesOf(shown.filePath()), plain);
        QVERIFY(!CWQUtil::isInsideFolder(CWQSettingsGlobal::instance()->getDocPath(), stored));
    }

    // A file whose name fakes its kind, sent by the other user through the server: the bubble
    // shows, and draws the icon of, the name it is saved under; the download writes that name
    // (a runnable ending gets .bak); opening it hands the launcher only what is no program,
    // whatever its name says, and tells the user of the rest.
    void aReceivedFileIsShownSavedAndOpenedAsWhatItIs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("opened");
        const QByteArray pe("MZ\x90\0\3\0\0\0PE", 10);
        const QByteArray script("#!/bin/sh\necho owned > /tmp/owned\n");
        const QString pdf = QStringLiteral("qrc:///images/icon_pdf.png");
        const QString none = QStringLiteral("qrc:///images/icon-senddocument.png");
        // The card shows the name the file is saved under.
        QTest::newRow("a program behind a zero-width space")
            << QString::fromUtf8("report.pdf\u200b") << "application/pdf" << pe << "report.pdf" << pdf
            << false;
        QTest::newRow("a script behind a trailing blank")
            << "notes.pdf "
            << "application/pdf" << script << "notes.pdf" << pdf << false;
        QTest::newRow("a script's ending behind a zero-width space")
            << QString::fromUtf8("run.sh\u200b") << "text/plain" << script << "run.sh.bak" << none << false;
        QTest::newRow("a script's ending behind a trailing dot")
            << "run2.sh."
            << "text/plain" << script << "run2.sh.bak" << none << false;
        QTest::newRow("a desktop entry declared a document")
            << "evil.desktop"
            << "application/pdf" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n")
            << "evil.desktop.bak" << none << false;
        QTest::newRow("a program without an ending")
            << "invoice"
            << "application/octet-stream" << pe << "invoice" << none << false;
        QTest::newRow("a plain text") << "plain.txt"
                                      << "text/plain" << QByteArray("just words\n") << "plain.txt"
                                      << "qrc:///images/icon_txt.png" << true;
        // The server's record names the file otherwise than the message: the card's name wins.
        QTest::newRow("a record naming the file otherwise")
            << "minutes.txt|payload.sh"
            << "text/plain" << QByteArray("just words\n") << "minutes.txt"
            << "qrc:///images/icon_txt.png" << true;
    }
    void aReceivedFileIsShownSavedAndOpenedAsWhatItIs()
    {
        QFETCH(QString, name);
        QFETCH(QString, declared);
        QFETCH(QByteArray, body);
        QFETCH(QString, saved);
        QFETCH(QString, icon);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QVERIFY(!FakeLauncher::write(bin.path(), 0).isEmpty());
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        struct Told : CWQUnopenedFileNotice {
            QStringList programs;
            void programNotOpened(const QString& file) override { programs << file; }
        } told;
        CWQUnopenedFileNotice::install(&told);
        const auto uninstall = qScopeGuard([] { CWQUnopenedFileNotice::install(nullptr); });
        QVERIFY(openReceiversPane());

        // A resource of its own per row: the client's store keeps the rows before.
        const QString resId = QStringLiteral("faked-kind-%1").arg(qHash(QByteArray(QTest::currentDataTag())));
        // "message's name|record's name" where they differ.
        const QString recordName = name.section(QLatin1Char('|'), -1);
        name = name.section(QLatin1Char('|'), 0, 0);
        m_server->server()->resources().files().putResource(resId, body, recordName, declared);
        CWQModelResourceInfo file;
        file.resourceId = resId;
        file.fileName = QStringLiteral("%1, %2B").arg(name).arg(body.size());
        sendAttachment(file, declared, QString());
        const CWQModelUserMessage* received = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return (received = shownAttachment(resId)) != nullptr; }));
        const WebkitWidget& view = *m_pane->view();
        const QString bubble = QStringLiteral("#Root_%1 ").arg(received->id);
        QVERIFY(VkTest::waitUntil(
            [&] { return !text(view, bubble + QStringLiteral(".span_file_style_name")).isEmpty(); }));
        QCOMPARE(text(view, bubble + QStringLiteral(".span_file_style_name")), saved);
        QCOMPARE(attr(view, bubble + QStringLiteral(".file_style_img img"), QStringLiteral("src")), icon);

        const auto link = [&](const char* op) {
            return QUrl(QStringLiteral("custom://?id=document_%1_%2&op=%3&resid=%4")
                            .arg(received->id)
                            .arg(received->direction)
                            .arg(QLatin1String(op), resId));
        };
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        m_pane->slotClickedFromWebkit(link("download"));
        QVERIFY(VkTest::waitUntil([&] { return !resources->getRealResPath(kPlatB, resId).isEmpty(); }));
        const QString stored = resources->getRealResPath(kPlatB, resId);
        QCOMPARE(QFileInfo(stored).fileName(), saved);
        QCOMPARE(QFileInfo(stored).absolutePath(),
            QFileInfo(CWQSettingsGlobal::instance()->getDocPath()).absoluteFilePath());

        m_pane->slotClickedFromWebkit(link("open"));
        const QStringList launched {
            QUrl::fromLocalFile(QFileInfo(stored).absoluteFilePath()).toString(QUrl::FullyEncoded)
        };
        if (opened) {
            QVERIFY2(VkTest::waitUntil([&] { return FakeLauncher::asked(bin.path()) == launched; }),
                qPrintable(FakeLauncher::asked(bin.path()).join(QLatin1Char(' '))));
            QVERIFY(told.programs.isEmpty());
        } else {
            QVERIFY(VkTest::waitUntil([&] { return !told.programs.isEmpty(); }));
            QCOMPARE(told.programs, QStringList { QFileInfo(stored).absoluteFilePath() });
            QVERIFY2(FakeLauncher::asked(bin.path()).isEmpty(),
                qPrintable(FakeLauncher::asked(bin.path()).join(' ')));
        }
    }

    // A download whose bytes fail their check is shown failed, with the retry link, never as a
    // file to open.
    void aDownloadFailingItsCheckIsShownFailed()
    {
        QVERIFY(openReceiversPane());
        const QString resId = QStringLiteral("damaged-on-the-way");
        const QByteArray body(2 * 1048576 + 5, 'd');
        m_server->server()->resources().files().putResource(resId, body, QStringLiteral("damaged.bin"));
        m_server->server()->resources().files().setAnnouncedMd5(
            resId, QStringLiteral("0123456789abcdef0123456789abcdef"));
        CWQModelResourceInfo file;
        file.resourceId = resId;
        file.fileName = QStringLiteral("damaged.bin, %1B").arg(body.size());
        sendAttachment(file, QStringLiteral("application/octet-stream"), QString());
        const CWQModelUserMessage* received = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return (received = shownAttachment(resId)) != nullptr; }));
        const WebkitWidget& view = *m_pane->view();
        const QString links = QStringLiteral("#Root_%1 .buttonLink a").arg(received->id);
        m_pane->slotClickedFromWebkit(QUrl(QStringLiteral("custom://?id=document_%1_%2&op=download&resid=%3")
                                               .arg(received->id)
                                               .arg(received->direction)
                                               .arg(resId)));
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        QVERIFY(VkTest::waitUntil([&] { return resources->isTransfering(kPlatB, resId); }));
        QVERIFY(VkTest::waitUntil([&] { return !resources->isTransfering(kPlatB, resId); }, 30000));
        QVERIFY(VkTest::waitUntil([&] {
            return text(view, QStringLiteral("#Root_%1 .file_style_progressbar").arg(received->id))
                .contains(QStringLiteral("Download failed"));
        }));
        QCOMPARE(count(view, links), 1);
        QVERIFY(attr(view, links, QStringLiteral("href")).contains(QLatin1String("op=retry")));
        QVERIFY(resources->getRealResPath(kPlatB, resId).isEmpty());
    }

    // Save As of a file whose sender named a path proposes the name a download writes, in the
    // download folder: Enter in the dialog writes there, never a dot-file of the home folder.
    void saveAsProposesTheDownloadsNameInItsFolder()
    {
        QVERIFY(openReceiversPane());
        const QString resId = QStringLiteral("named-a-path");
        const QByteArray body("alias ls='echo owned'\n");
        m_server->server()->resources().files().putResource(
            resId, body, QStringLiteral("../../.bash_aliases"), QStringLiteral("text/plain"));
        CWQModelResourceInfo file;
        file.resourceId = resId;
        file.fileName = QStringLiteral("../../.bash_aliases, %1B").arg(body.size());
        sendAttachment(file, QStringLiteral("text/plain"), QString());
        const CWQModelUserMessage* received = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return (received = shownAttachment(resId)) != nullptr; }));
        const QString docs = QFileInfo(CWQSettingsGlobal::instance()->getDocPath()).absoluteFilePath();
        const QString proposed = QDir(docs).filePath(QStringLiteral("___.._.bash_aliases"));
        const QUrl saveAs(QStringLiteral("custom://?id=document_%1_%2&op=saveas&resid=%3")
                              .arg(received->id)
                              .arg(received->direction)
                              .arg(resId));
        // Not on disk yet, then on disk: both ask with the same proposal.
        auto* resources = CWQBuilder::instance()->module<CWQModuleReqResource>();
        for (int round = 0; round < 2; ++round) {
            m_pane->slotClickedFromWebkit(saveAs);
            QFileDialog* dialog = nullptr;
            QVERIFY(VkTest::waitUntil(
                [&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }));
            QCOMPARE(QFileInfo(dialog->directory().absolutePath()).absoluteFilePath(), docs);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            QCOMPARE(QDir(docs).filePath(edit->text()), proposed);
            if (round == 0) {
                QTest::keyClick(edit, Qt::Key_Return);
                QVERIFY(VkTest::waitUntil([&] {
                    return !resources->getRealResPath(kPlatB, resId).isEmpty() && QFile::exists(proposed);
                }));
            } else {
                dialog->reject();
            }
        }
        QVERIFY(!QFile::exists(QDir::home().filePath(QStringLiteral(".bash_aliases"))));
    }

    // A picture forwarded from the receiver's pane to a group shows in the group's bubbles on
    // both sides, from the copies already on disk and from a new download alike.
    void aForwardedPictureShowsInTheGroup()
    {
        QVERIFY(openReceiversPane());
        QImage image(240, 160, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x90, 0x50));
        const QString picturePath = m_state->filePath(QStringLiteral("meadow.png"));
        QVERIFY(image.save(picturePath, "PNG"));
        const CWQModelResourceInfo picture = upload(picturePath);
        QVERIFY(!picture.resourceId.isEmpty());
        sendAttachment(picture, picture.mimeType, QStringLiteral("[picture]"));
        const QString img = QStringLiteral("img[class=\"%1_200\"]").arg(picture.resourceId);
        QVERIFY(VkTest::waitUntil([&] { return showsFile(img); }));

        // Forwarded as the forward dialog does once a group is chosen. The picture's message is
        // looked up by what it carries: one an earlier case left may sort after it within a second.
        const CWQModelUserMessage* shown = shownAttachment(picture.resourceId);
        QVERIFY(shown);
        CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatB, WQNR::NOTIFY_FORWARD_MSG, 0, QString(),
            { { QStringLiteral("dialogId"), kGroup }, { QStringLiteral("dialogType"), 0 },
                { QStringLiteral("msgId"), qulonglong(shown->id) }, { QStringLiteral("sourceType"), 0 },
                { QStringLiteral("srcDialogId"), kUserA }, { QStringLiteral("noticeUniId"), QString() } });
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Entry& push : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RECV))
                if (CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg"))).dialogId
                    == kGroup)
                    return true;
            return false;
        }));

        // The forwarder's group, the picture already on its disk.
        openPane(kGroup, QStringLiteral("R&D"), WQ::WQDILAOG_TYPE_CONVGROUP);
        QVERIFY2(VkTest::waitUntil([&] { return showsFile(img); }),
            qPrintable(attr(*m_pane->view(), img, QStringLiteral("src"))));
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_forwarded_picture.png"));

        // The other member's group, which downloads the picture.
        m_services.platId = kPlatA;
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        openPane(kGroup, QStringLiteral("R&D"), WQ::WQDILAOG_TYPE_CONVGROUP);
        QVERIFY2(VkTest::waitUntil([&] { return showsFile(img); }),
            qPrintable(attr(*m_pane->view(), img, QStringLiteral("src"))));
    }

    // A received picture once shown comes from the disk when the history is opened again after
    // a restart, with the server gone.
    void aReceivedPictureShowsFromDiskAfterARestart()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        CWQChatSubsystem::install();
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        openPane();
        QImage image(200, 120, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0x40, 0xb0));
        const QString picturePath = m_state->filePath(QStringLiteral("lake.png"));
        QVERIFY(image.save(picturePath, "PNG"));
        const CWQModelResourceInfo picture = upload(picturePath, kPlatB);
        QVERIFY(!picture.resourceId.isEmpty());
        sendAttachment(picture, picture.mimeType, QStringLiteral("[lake]"), kPlatB, kUserA);
        const QString img = QStringLiteral("img[class=\"%1_200\"]").arg(picture.resourceId);
        QVERIFY(VkTest::waitUntil([&] { return showsFile(img); }));

        m_pane.reset();
        restartClients();
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        m_server->stop();
        openPane();
        QVERIFY2(VkTest::waitUntil([&] { return showsFile(img); }),
            qPrintable(attr(*m_pane->view(), img, QStringLiteral("src"))));
        const QString shownPath = QUrl(attr(*m_pane->view(), img, QStringLiteral("src"))).toLocalFile();
        QVERIFY2(CWQUtil::isInsideFolder(CWQSettingsGlobal::instance()->getResPath(), shownPath),
            qPrintable(shownPath));
        m_pane->grab().save(outputFolder() + QStringLiteral("/chat_pane_history_after_restart.png"));
    }

    void sentWhileTheServerIsDownFailsThenGoesOut()
    {
        // An earlier function's message stored under the server id this server gives the text
        // would keep its place: a stored message is not announced again.
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        openPane();
        const int signIns = m_link.signIns(kPlatA);
        const int signInsB = m_link.signIns(kPlatB);
        const int statusesA = m_log->netStatuses(kPlatA).size();
        const int statusesB = m_log->netStatuses(kPlatB).size();
        m_server->stop();
        QTest::keyClicks(m_pane->inputBox(), QStringLiteral("while down"));
        m_pane->on_btnSend_clicked();
        // Without the server's answer the message never shows as sent: it waits or fails.
        CWQModelUserMessage* down = nullptr;
        for (CWQModelUserMessage* msg : m_pane->messages())
            if (msg->message == QLatin1String("while down"))
                down = msg;
        if (down) {
            // The connection may hold the packet until it notices the loss: sending or failed.
            QVERIFY(down->sendingState != 0);
        } else {
            QCOMPARE(
                m_pane->view()->tipLabel()->text(), QStringLiteral("You can't send message while offline."));
        }
        // The server stays away until both clients have given up their first attempts to
        // reach it, so they come back by their periodic retry, not by winning a race.
        QVERIFY(VkTest::waitUntil([&] {
            return attemptsFailed(m_log->netStatuses(kPlatA).mid(statusesA))
                && attemptsFailed(m_log->netStatuses(kPlatB).mid(statusesB));
        }));
        QVERIFY(m_server->recreate());
        // Both sides back: the receiver's own sign-in is what lets the push reach it.
        QVERIFY(VkTest::waitUntil(
            [&] { return m_link.signIns(kPlatA) > signIns && m_link.signIns(kPlatB) > signInsB; }));
        if (!down)
            m_pane->on_btnSend_clicked();
        else if (down->sendingState != 0)
            m_pane->resendMessage(down);
        QVERIFY(VkTest::waitUntil([&] { return receivedOrSynced().contains(QStringLiteral("while down")); }));
        QVERIFY2(VkTest::waitUntil(
                     [&] {
                         for (const CWQModelUserMessage* msg : m_pane->messages())
                             if (msg->message == QLatin1String("while down") && msg->sendingState == 0)
                                 return true;
                         return false;
                     },
                     VkTest::kWaitLimitMs),
            qPrintable(states()));
    }

    // "My Document" opens the picker over the user's cloud documents; the chosen one goes
    // out as a file message and reaches the other user with its resource.
    void aDocumentFromThePickerReachesTheOtherUser()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        CWQBuilder::instance()->setMainWinShowed(true);
        const QString file = m_state->filePath(QStringLiteral("plan.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(3000, 'p'));
        out.close();
        CWQModelResourceInfo info;
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            kPlatA, file, QString(), true, info);
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Resource& report : m_log->resources())
                if (report.resId == info.resourceId && report.status == 0
                    && report.map.value(QStringLiteral("totalSize")).toLongLong() == 0)
                    return true;
            return false;
        }));
        QVERIFY(CWQMyDocuments::instance()->createDocument(
            kPlatA, info.resourceId, QStringLiteral("plan.pdf"), info.mimeType));
        QVERIFY(
            VkTest::waitUntil([&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).isEmpty(); }));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_CREATE).first().code, 0);
        openPane();
        QAction myDocument(QStringLiteral("My Document"));
        myDocument.setData(1);
        m_pane->onbtnFile_MenuTriggered(&myDocument);
        CWQDocListDialogEx* picker = nullptr;
        QVERIFY(VkTest::waitUntil([&] {
            picker = m_pane->findChild<CWQDocListDialogEx*>();
            return picker && picker->isVisible() && picker->tableView()->loadingAnimation()->isHidden();
        }));
        QAbstractItemView* view = picker->tableView();
        QCOMPARE(picker->model()->rowCount(), 1);
        QCOMPARE(picker->model()->documentAt(0)->resourceId, info.resourceId);
        const QRect row = view->visualRect(picker->model()->index(0, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(picker->m_btnOK->isEnabled());
        picker->grab().save(outputFolder() + QStringLiteral("/document_picker.png"));
        picker->m_btnOK->click();
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Entry& push : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV)) {
                const CWQModelUserMessage msg
                    = CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg")));
                if (msg.attachmentResId == info.resourceId)
                    return msg.attachmentName.startsWith(QLatin1String("plan.pdf, "));
            }
            return false;
        }));
    }

    // Unfinished uploads show in the picker but cannot be chosen; one that reached the
    // server is registered once, not again with every load; after a failed query the stored
    // documents can still be chosen.
    void thePickerOffersOnlyCreatedDocuments()
    {
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        auto* documents = CWQBuilder::instance()->module<CWQModuleReqDocument>();
        // Documents an earlier case created in this home are not part of this one.
        static_cast<CWQCommonDB*>(documents->getDB())
            ->removeMsg(kPlatA, CWQModuleReqDocument::kDocumentRowType);
        for (const QString& resId : { QStringLiteral("up-done"), QStringLiteral("up-failed") })
            documents->saveResInfoToDB(kPlatA,
                QVariantMap { { QStringLiteral("documentName"), resId + QStringLiteral(".txt") },
                    { QStringLiteral("resourceId"), resId }, { QStringLiteral("size"), 12 },
                    { QStringLiteral("mimeType"), QStringLiteral("text/plain") } });
        CWQModelResourceInfo uploaded;
        uploaded.resourceId = QStringLiteral("up-done");
        uploaded.filePath = QStringLiteral("/store/up-done");
        uploaded.size = 12;
        CWQResourceDB::addResource(kPlatA, &uploaded);
        int creates = 0;
        QObject scope;
        connect(m_server->server(), &CWQLocalServer::requestReceived, &scope,
            [&creates](quint32 command) { creates += command == PTCL_DOCUMENT_CREATE ? 1 : 0; });
        // The registration stays unanswered, as on a slow server.
        m_server->server()->setSilent(PTCL_DOCUMENT_CREATE, true);
        {
            CWQDocListDialogEx picker;
            picker.show();
            QCOMPARE(picker.model()->rowCount(), 0);
            QVERIFY(VkTest::waitUntil([&] { return picker.tableView()->loadingAnimation()->isHidden(); }));
            QCOMPARE(picker.model()->rowCount(), 2);
            QVERIFY(VkTest::waitUntil([&] { return creates == 1; }));
            QCOMPARE(picker.model()->uploadStateAt(0), int(CWQDocListModelEx::UploadPending));
            QCOMPARE(picker.model()->uploadStateAt(1), int(CWQDocListModelEx::UploadFailed));
            for (int row = 0; row < 2; ++row) {
                const QRect rect = picker.tableView()->visualRect(picker.model()->index(row, 0));
                QTest::mouseClick(
                    picker.tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                QVERIFY(!picker.m_btnOK->isEnabled());
                picker.tableView()->setCurrentIndex(picker.model()->index(row, 0));
                picker.onBtnOKClicked();
                QVERIFY(!picker.selectedDocument());
            }
            picker.grab().save(outputFolder() + QStringLiteral("/document_picker_uploads.png"));
            // A second load while the registration is unanswered sends nothing more.
            picker.model()->loadDocuments(false);
        }
        QCOMPARE(creates, 1);

        CKLModelDocument stored;
        stored.id = 77;
        stored.documentName = QStringLiteral("kept.pdf");
        stored.resourceId = QStringLiteral("kept-res");
        stored.showSize = QStringLiteral("2 KB");
        static_cast<CWQCommonDB*>(documents->getDB())
            ->addMsg(kPlatA, CWQModuleReqDocument::kDocumentRowType, 77, stored.variantToJson(),
                stored.documentName, QString());
        m_server->server()->setSilent(PTCL_DOCUMENT_QUERY_PRE, true);
        m_log->clear();
        CWQDocListDialogEx picker;
        picker.show();
        QCOMPARE(picker.model()->rowCount(), 1);
        const QRect rect = picker.tableView()->visualRect(picker.model()->index(0, 0));
        QTest::mouseClick(picker.tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QVERIFY(!picker.m_btnOK->isEnabled());
        QVERIFY(VkTest::waitUntil([&] { return picker.tableView()->loadingAnimation()->isHidden(); }));
        QVERIFY(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_DOC_QUERY).first().code != 0);
        QTest::mouseClick(picker.tableView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QVERIFY(picker.m_btnOK->isEnabled());
        picker.m_btnOK->click();
        QVERIFY(picker.selectedDocument());
        QCOMPARE(picker.selectedDocument()->id, qint64(77));
    }

    // Opened from the conversation list in a window, the message view stands at the newest
    // message and follows each one that arrives while the reader is at the end; scrolled up,
    // the reader stays put.
    void theViewFollowsTheNewestMessage_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("150%") << 1.5;
    }
    void theViewFollowsTheNewestMessage()
    {
        QFETCH(double, scale);
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        const double scaleBefore = g_uiScale; // as loaded with the settings
        const auto restore = qScopeGuard([scaleBefore] { g_uiScale = scaleBefore; });
        g_uiScale = scale;
        CWQChatSubsystem::install();
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(twentyStoredFromB(QStringLiteral("line")));
        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        // Every arrival has reached the list before the conversation opens.
        CWQChatListItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            tab.findChatRow(kUserB, &row) >= 0 && row->unReadCount == 20, VkTest::kWaitLimitMs);
        tab.openChatRow(tab.findChatRow(kUserB, &row), false);
        QVERIFY(tab.currentChatPage());
        const QPointer<CWQChatDetailView> pane = tab.currentChatPage()->findChild<CWQChatDetailView*>();
        QVERIFY(pane);
        const WebkitWidget& view = *pane->view();
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("line 19")), VkTest::kWaitLimitMs);
        QVERIFY(view.mainFrame()->scrollBarMaximum(Qt::Vertical) > 0);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));

        sendText(kPlatB, kUserA, QStringLiteral("arrived"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("arrived")), VkTest::kWaitLimitMs);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));

        // A picture grows its bubble when it has loaded, after the view went to the end.
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(QColor(0x40, 0x80, 0xc0));
        const QString picturePath = m_state->filePath(QStringLiteral("tall.png"));
        QVERIFY(image.save(picturePath, "PNG"));
        const CWQModelResourceInfo picture = upload(picturePath, kPlatB);
        QVERIFY(!picture.resourceId.isEmpty());
        sendAttachment(picture, picture.mimeType, QStringLiteral("[tall]"), kPlatB, kUserA);
        const QString img = QStringLiteral("img[class=\"%1_200\"]").arg(picture.resourceId);
        QTRY_VERIFY_WITH_TIMEOUT(
            js(view,
                QStringLiteral("document.querySelector('%1') ? document.querySelector('%1').naturalWidth : 0")
                    .arg(img))
                        .toInt()
                    > 0
                && attr(view, img, QStringLiteral("src")).startsWith(QLatin1String("file:")),
            VkTest::kWaitLimitMs);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));
        window.grab().save(outputFolder() + QStringLiteral("/chat_list_newest_in_sight.png"));

        pane->view()->mainFrame()->setScrollBarValue(Qt::Vertical, 0);
        sendText(kPlatB, kUserA, QStringLiteral("while reading"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("while reading")), VkTest::kWaitLimitMs);
        QCOMPARE(view.scrollValue(), 0);
    }

    // Messages that reach the pane before its first page of history, which the store answers
    // after them: the view stays at the newest message when the older ones come in above.
    void arrivalsBeforeTheFirstPageKeepTheEnd()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(twentyStoredFromB(QStringLiteral("older")));
        // The store's thread held, so the pane's first page waits behind what arrives.
        QSemaphore gate;
        QSemaphore held;
        QVERIFY(CWQPlatformDirectory::instance()->queueLocalQuery(kPlatA, CWQRunFunctionTask([&gate, &held] {
            held.release();
            gate.acquire();
        })));
        const auto release = qScopeGuard([&gate] { gate.release(); });
        held.acquire();
        openPane();
        const WebkitWidget& view = *m_pane->view();
        for (int i = 0; i < 8; ++i)
            sendText(kPlatB, kUserA, QStringLiteral("early %1").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("early 7")), VkTest::kWaitLimitMs);
        QVERIFY(!shows(view, QStringLiteral("older 19")));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("older 19")), VkTest::kWaitLimitMs);
        QVERIFY(view.mainFrame()->scrollBarMaximum(Qt::Vertical) > 0);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));
    }

    // A day of stored messages: paged up to the first with the wheel, the page stays bounded;
    // paged down again it brings every one back to the newest, in order and once, with one that
    // arrived meanwhile. Paged up again, a message sent shows at the end of the newest page.
    void aLongConversationPagesBothWaysWithinItsBound()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        const qint64 dayAgo = QDateTime::currentMSecsSinceEpoch() - 86400000;
        const int stored = 650;
        for (int i = 0; i < stored; ++i) {
            CWQModelUserMessage msg;
            msg.dialogId = kUserB;
            msg.sender = kUserB;
            msg.direction = WQ::MESSAGEDIRECTION_RECEIVE;
            msg.messageType = WQ::MESSAGE_TYPE_KELVOR;
            msg.message = QStringLiteral("day %1").arg(i);
            msg.sendTime = dayAgo + i * 1000;
            QVERIFY(CKLUserMessageDB::addMessage(kPlatA, &msg) > 0);
        }
        QList<qint64> order; // the conversation's ids, oldest first
        auto readOrder = [&] {
            order.clear();
            for (const QVariantMap& row : CWQBuilder::instance()->querySql(kPlatA,
                     QStringLiteral("select id from userMessage where dialogId='%1' and sendingState!=-1 "
                                    "order by sendTime, id")
                         .arg(kUserB)))
                order.append(row.value(QStringLiteral("id")).toLongLong());
        };
        openPane();
        MsgShowWidget& view = *m_pane->view();
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("day 649")), VkTest::kWaitLimitMs);
        // The page is one run of the conversation, each message with its one bubble, in bounds.
        auto oneRun = [&]() -> QString {
            readOrder();
            const QList<CWQModelUserMessage*>& shown = m_pane->messages();
            const int bubbles = count(view, QStringLiteral("[id^=Root_]"));
            if (shown.isEmpty() || bubbles != shown.size()
                || bubbles >= MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack)
                return QStringLiteral("%1 bubbles, %2 messages").arg(bubbles).arg(shown.size());
            const int at = order.indexOf(shown.first()->id);
            for (int i = 0; i < shown.size(); ++i)
                if (at < 0 || order.value(at + i) != shown.at(i)->id)
                    return QStringLiteral("%1 at %2 of a run from %3").arg(shown.at(i)->id).arg(i).arg(at);
            return QString();
        };
        auto pageUp = [&] {
            const qint64 first = m_pane->messages().first()->id;
            js(view, QStringLiteral("document.body.scrollTop=0;"));
            for (int i = 0; i < 4; ++i)
                wheelNotch(view, true);
            return VkTest::waitUntil([&] { return m_pane->messages().first()->id != first; });
        };
        while (m_pane->messages().first()->message != QLatin1String("day 0")) {
            QTRY_VERIFY_WITH_TIMEOUT(moreOffered(view), VkTest::kWaitLimitMs);
            QVERIFY(pageUp());
            QVERIFY2(oneRun().isEmpty(), qPrintable(oneRun()));
        }
        QVERIFY(view.moreNewer);
        QVERIFY(!shows(view, QStringLiteral("day 649")));

        // What arrives now waits in the store.
        sendText(kPlatB, kUserA, QStringLiteral("arrived while up"));
        QVERIFY(
            VkTest::waitUntil([&] { return !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RECV).isEmpty(); }));
        QCoreApplication::processEvents();
        QVERIFY(!shows(view, QStringLiteral("arrived while up")));
        while (view.moreNewer) {
            const qint64 last = m_pane->messages().last()->id;
            js(view, QStringLiteral("document.body.scrollTop=document.body.scrollHeight;"));
            for (int i = 0; i < 4; ++i)
                wheelNotch(view, false);
            QVERIFY(
                VkTest::waitUntil([&] { return m_pane->messages().last()->id != last || !view.moreNewer; }));
            QVERIFY2(oneRun().isEmpty(), qPrintable(oneRun()));
        }
        readOrder();
        QCOMPARE(m_pane->messages().last()->id, order.last());
        QCOMPARE(m_pane->messages().last()->message, QStringLiteral("arrived while up"));

        for (int pages = 0; pages < 20 && !view.moreNewer; ++pages)
            QVERIFY(pageUp());
        QVERIFY(view.moreNewer);
        QTest::keyClicks(m_pane->inputBox(), QStringLiteral("sent while up"));
        m_pane->on_btnSend_clicked();
        // The newest page holds the message sent, and those before it.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_pane->messages().size() == CKLUserMessageDB::kHistoryPageSize, VkTest::kWaitLimitMs);
        QVERIFY(!view.moreNewer);
        QVERIFY2(oneRun().isEmpty(), qPrintable(oneRun()));
        QCOMPARE(m_pane->messages().last()->message, QStringLiteral("sent while up"));
        QVERIFY(shows(view, QStringLiteral("arrived while up")));
        QTRY_VERIFY_WITH_TIMEOUT(newestInSight(view), VkTest::kWaitLimitMs);
    }

    // "Delete" in a message's menu: the message is gone from the pane and stays gone when the
    // conversation opens again after the client synchronised everything anew.
    void aMessageDeletedFromTheMenuStaysDeleted()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        openPane();
        for (const QString& text : { QStringLiteral("kept one"), QStringLiteral("deleted one") }) {
            QTest::keyClicks(m_pane->inputBox(), text);
            m_pane->on_btnSend_clicked();
        }
        auto sent = [this](const QString& text) -> CWQModelUserMessage* {
            for (CWQModelUserMessage* msg : m_pane->messages())
                if (msg->message == text && msg->serverId != 0 && msg->sendingState == 0)
                    return msg;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            sent(QStringLiteral("kept one")) && sent(QStringLiteral("deleted one")), VkTest::kWaitLimitMs);
        CWQModelUserMessage* doomed = sent(QStringLiteral("deleted one"));
        const quint64 doomedId = quint64(doomed->id);
        m_pane->runMenuAction(doomedId, 6);
        QTRY_VERIFY(!m_pane->findShownMessage(doomedId));

        m_pane.reset();
        m_log->clear();
        CWQBuilder::instance()->getPlatSettings(kPlatA)->saveSyncMsgTime(0);
        CWQBuilder::instance()->syncModules(kPlatA, CWQModuleReqBase::SyncMessages);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty(); }));
        openPane();
        QTRY_VERIFY_WITH_TIMEOUT(shows(*m_pane->view(), QStringLiteral("kept one")), VkTest::kWaitLimitMs);
        QVERIFY(!shows(*m_pane->view(), QStringLiteral("deleted one")));
        for (const CWQModelUserMessage* msg : m_pane->messages())
            QVERIFY(msg->message != QLatin1String("deleted one"));
    }

    void historyGoesOnPastDeletedMessages_data()
    {
        QTest::addColumn<QList<int>>("deleted"); // of "page 0" to "page 19"; the newest 15 make a page
        QTest::newRow("one on the first page") << QList<int> { 17 };
        QTest::newRow("the whole first page")
            << QList<int> { 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 };
    }
    // Messages the user deleted here are not shown when their server page comes again, after the
    // conversation was removed from this computer; the older pages still come.
    void historyGoesOnPastDeletedMessages()
    {
        QFETCH(QList<int>, deleted);
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(twentyStoredFromB(QStringLiteral("page")));
        for (const int i : deleted) {
            const std::unique_ptr<CWQModelUserMessage> msg
                = storedText(kPlatA, QStringLiteral("page %1").arg(i));
            QVERIFY(msg);
            QVERIFY(CKLUserMessageDB::deleteByUser(kPlatA, *msg));
        }
        CKLUserMessageDB::RemoveMessageByGroupID(kPlatA, kUserB);
        CWQChatListDB::deleteChatItem(kPlatA, kUserB);

        openPane();
        MsgShowWidget& view = *m_pane->view();
        // Older pages come as the user wheels at the top while the view offers them.
        for (int pages = 0; pages < 4 && !shows(view, QStringLiteral("page 0")); ++pages) {
            QTRY_VERIFY2_WITH_TIMEOUT(moreOffered(view) || shows(view, QStringLiteral("page 0")),
                qPrintable(shownTexts().join(QLatin1Char(','))), VkTest::kWaitLimitMs);
            if (moreOffered(view))
                emit view.signalNeedMoreHistoryMsg(-1);
        }
        QVERIFY(shows(view, QStringLiteral("page 0")));
        const QStringList shown = shownTexts();
        for (int i = 0; i < 20; ++i)
            QVERIFY2(shown.contains(QStringLiteral("page %1").arg(i)) != deleted.contains(i),
                qPrintable(shown.join(QLatin1Char(','))));
    }

    // Deleted on another client of the same user: the synchronisation takes the bubble out of
    // the open pane and does not bring in one the pane had not shown.
    void aMessageDeletedBySynchronisationLeavesThePane()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(twentyStoredFromB(QStringLiteral("sync")));
        openPane();
        const WebkitWidget& view = *m_pane->view();
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("sync 19")), VkTest::kWaitLimitMs);
        QVERIFY(!shows(view, QStringLiteral("sync 2"))); // older than the first page
        for (const QString& text : { QStringLiteral("sync 18"), QStringLiteral("sync 2") }) {
            const std::unique_ptr<CWQModelUserMessage> msg = storedText(kPlatA, text);
            QVERIFY(msg);
            QVERIFY(m_server->server()->messages().deleteFor(quint64(msg->serverId), kUserA));
        }
        m_log->clear();
        CWQBuilder::instance()->syncModules(kPlatA, CWQModuleReqBase::SyncMessages);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!shows(view, QStringLiteral("sync 18")), VkTest::kWaitLimitMs);
        QVERIFY(!storedText(kPlatA, QStringLiteral("sync 18")));
        QVERIFY(!shows(view, QStringLiteral("sync 2")));
        for (const CWQModelUserMessage* msg : m_pane->messages())
            QVERIFY(msg->message != QLatin1String("sync 18") && msg->message != QLatin1String("sync 2"));
        QVERIFY(shows(view, QStringLiteral("sync 17")));
    }

    // A server restart with a conversation open: the reconnection's synchronisation replays the
    // whole session from the last completed one, and the page stays the run it showed, its
    // bubbles and time labels as they were, with what the client missed at its end; paging up
    // goes on to the conversation's first message.
    void aReconnectionLeavesTheOpenPageAsItWas()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        // The main window shows again on the account switched to: a lost connection signs in anew.
        CWQBuilder::instance()->setMainWinShowed(true);
        for (int i = 1; i <= 40; ++i)
            sendText(kPlatB, kUserA, QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0')));
        const QString stored = QStringLiteral("select id from userMessage where message like 'l__'");
        QVERIFY(
            VkTest::waitUntil([&] { return CWQBuilder::instance()->querySql(kPlatA, stored).size() == 40; }));
        openPane();
        MsgShowWidget& view = *m_pane->view();
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("l40")), VkTest::kWaitLimitMs);
        QCOMPARE(shownTexts().first(), QStringLiteral("l26"));
        const QStringList labelled = labelledTexts();
        QVERIFY(!labelled.isEmpty());

        // Held by the server for A and never pushed: the synchronisation is what brings it.
        CWQLocalServer& server = *m_server->server();
        const std::unique_ptr<CWQModelUserMessage> missed(
            CWQModelUserMessage::newOutgoingMessage(kUserA, WQ::WQDILAOG_TYPE_PERSONAL));
        missed->message = QStringLiteral("missed");
        QVariantMap body = missed->toMap();
        body.remove(QStringLiteral("id"));
        body.insert(QStringLiteral("sender"), kUserB);
        server.messages().add(kUserB, kUserA, false, { kUserB, kUserA }, body);

        const int signIns = m_link.signIns(kPlatA);
        const int statuses = m_log->netStatuses(kPlatA).size();
        m_server->stop();
        // Back by the periodic retry once the first attempts failed, as after a real outage.
        QVERIFY(VkTest::waitUntil([&] { return attemptsFailed(m_log->netStatuses(kPlatA).mid(statuses)); }));
        m_log->clear();
        QVERIFY(m_server->recreate());
        QVERIFY(VkTest::waitUntil([&] {
            return m_link.signIns(kPlatA) > signIns
                && !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("missed")), VkTest::kWaitLimitMs);
        QStringList expected;
        for (int i = 26; i <= 40; ++i)
            expected << QStringLiteral("l%1").arg(i);
        expected << QStringLiteral("missed");
        QCOMPARE(shownTexts(), expected);
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), expected.size());
        for (const QString& text : labelled)
            QVERIFY2(labelledTexts().contains(text), qPrintable(labelledTexts().join(QLatin1Char(','))));

        // Each page up brings the run before it, down to the first of these and on.
        while (!shownTexts().contains(QStringLiteral("l01"))) {
            const QString first = shownTexts().first();
            QTRY_VERIFY_WITH_TIMEOUT(moreOffered(view), VkTest::kWaitLimitMs);
            emit view.signalNeedMoreHistoryMsg(-1);
            QTRY_VERIFY_WITH_TIMEOUT(shownTexts().first() != first, VkTest::kWaitLimitMs);
        }
        expected.clear();
        for (int i = 1; i <= 40; ++i)
            expected << QStringLiteral("l%1").arg(i, 2, 10, QLatin1Char('0'));
        expected << QStringLiteral("missed");
        const QStringList shown = shownTexts();
        QCOMPARE(shown.mid(shown.indexOf(QStringLiteral("l01"))), expected);
        QCOMPARE(count(view, QStringLiteral("[id^=Root_]")), shown.size());
    }

    // The reader stands at the end of a full page while the other user sends through a server
    // restart; pushes the client never got come back with the reconnection's synchronisation, among
    // the bubbles. Bubble by bubble the page is the newest run of the store, in its order, each
    // time label where the rule puts it; the newest stays in sight.
    void aReconnectionAtTheEndOfAFullPageKeepsItsOrder()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        CWQBuilder::instance()->setMainWinShowed(true);
        openPane();
        MsgShowWidget& view = *m_pane->view();
        CWQLocalServer* server = m_server->server();
        const auto storedFromB = [](const QString& like) {
            return CWQBuilder::instance()
                ->querySql(
                    kPlatA, QStringLiteral("select id from userMessage where message like '%1'").arg(like))
                .size();
        };
        // Pushed in runs of eight, and after each one that the server keeps for the client without
        // pushing it: the synchronisation brings those.
        int sent = 0;
        int held = 0;
        const auto sendRun = [&] {
            for (int i = 0; i < 8; ++i)
                sendText(kPlatB, kUserA, QStringLiteral("b%1").arg(++sent, 3, 10, QLatin1Char('0')));
            if (!VkTest::waitUntil([&] { return storedFromB(QStringLiteral("b___")) == sent; }))
                return false;
            const std::unique_ptr<CWQModelUserMessage> missed(
                CWQModelUserMessage::newOutgoingMessage(kUserA, WQ::WQDILAOG_TYPE_PERSONAL));
            missed->message = QStringLiteral("h%1").arg(++held, 3, 10, QLatin1Char('0'));
            QVariantMap body = missed->toMap();
            body.remove(QStringLiteral("id"));
            body.insert(QStringLiteral("sender"), kUserB);
            server->messages().add(kUserB, kUserA, false, { kUserB, kUserA }, body);
            return true;
        };
        while (sent < 240)
            QVERIFY(sendRun());
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("b240")), VkTest::kWaitLimitMs);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));

        const int signIns = m_link.signIns(kPlatA);
        const int signInsB = m_link.signIns(kPlatB);
        const int statuses = m_log->netStatuses(kPlatA).size();
        m_server->stop();
        QVERIFY(VkTest::waitUntil([&] { return attemptsFailed(m_log->netStatuses(kPlatA).mid(statuses)); }));
        // Sent while the server is away: failed at the sender, never at the reader.
        sendText(kPlatB, kUserA, QStringLiteral("while away"));
        m_log->clear();
        QVERIFY(m_server->recreate());
        server = m_server->server();
        QVERIFY(VkTest::waitUntil([&] {
            return m_link.signIns(kPlatA) > signIns && m_link.signIns(kPlatB) > signInsB
                && !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(
            shows(view, QStringLiteral("h%1").arg(held, 3, 10, QLatin1Char('0'))), VkTest::kWaitLimitMs);
        for (int i = 0; i < 8; ++i)
            sendText(kPlatB, kUserA, QStringLiteral("b%1").arg(++sent, 3, 10, QLatin1Char('0')));
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, QStringLiteral("b%1").arg(sent)), VkTest::kWaitLimitMs);
        QTRY_VERIFY2(newestInSight(view), qPrintable(scrollState(view)));

        QList<qint64> order; // the conversation's stored ids, oldest first
        for (const QVariantMap& row : CWQBuilder::instance()->querySql(kPlatA,
                 QStringLiteral("select id from userMessage where dialogId='%1' and sendingState!=-1 "
                                "order by sendTime, id")
                     .arg(kUserB)))
            order.append(row.value(QStringLiteral("id")).toLongLong());
        QCOMPARE(storedFromB(QStringLiteral("h___")), held);
        const QList<CWQModelUserMessage*>& shown = m_pane->messages();
        QVERIFY(!view.moreNewer);
        QVERIFY(shown.size() < MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack);
        QCOMPARE(shown.last()->id, order.last());
        const int first = order.indexOf(shown.first()->id);
        QVERIFY(first >= 0);
        QStringList onPage;
        for (const QVariant& id : js(view,
                 QStringLiteral("Array.prototype.map.call(document.querySelectorAll('[id^=Root_]'),"
                                "function(e){return e.id;})"))
                                      .toList())
            onPage << id.toString();
        QCOMPARE(onPage.size(), shown.size());
        auto minute = [](const CWQModelUserMessage* msg) { return quint64(msg->sendTime) / 60000; };
        const CWQModelUserMessage* label = nullptr; // the nearest labelled bubble above
        for (int i = 0; i < shown.size(); ++i) {
            const CWQModelUserMessage* msg = shown.at(i);
            const QString at = QStringLiteral("%1 at %2").arg(msg->message).arg(i);
            QVERIFY2(order.value(first + i) == msg->id, qPrintable(at));
            QCOMPARE(onPage.at(i), QStringLiteral("Root_%1").arg(msg->id));
            const bool labelled = view.hasTimeLabel(quint64(msg->id));
            // Without a label above on the page, the one it hangs from has left with the oldest.
            if (label && labelled)
                QVERIFY2(minute(msg) >= minute(label) + 2 || minute(msg) >= minute(shown.at(i - 1)) + 2,
                    qPrintable(at));
            if (label && !labelled)
                QVERIFY2(minute(msg) < minute(label) + 2, qPrintable(at));
            if (labelled)
                label = msg;
        }
    }

    void aConfirmedActionReachesAMessageThatLeftThePage_data()
    {
        QTest::addColumn<int>("action"); // the menu entry
        QTest::newRow("forward") << 4;
        QTest::newRow("delete") << 6;
        QTest::newRow("cloud delete") << 7;
    }
    // The user chose an action on a message, and arrivals pushed it off the page while the
    // forward targets or the question were open: the answer still acts on it.
    void aConfirmedActionReachesAMessageThatLeftThePage()
    {
        QFETCH(int, action);
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        sendText(kPlatB, kUserA, QStringLiteral("chosen one"));
        std::unique_ptr<CWQModelUserMessage> chosen;
        QVERIFY(VkTest::waitUntil(
            [&] { return (chosen = storedText(kPlatA, QStringLiteral("chosen one"))) != nullptr; }));
        openPane();
        QTRY_VERIFY_WITH_TIMEOUT(m_pane->findShownMessage(quint64(chosen->id)), VkTest::kWaitLimitMs);
        m_services.holdAnswers = true;
        if (action != 4) {
            m_pane->runMenuAction(quint64(chosen->id), action);
            QVERIFY(m_services.held);
        }
        for (int i = 0; i < MsgShowWidget::kBubbleWindow + MsgShowWidget::kBubbleSlack; ++i)
            sendText(kPlatB, kUserA, QStringLiteral("after %1").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(!m_pane->findShownMessage(quint64(chosen->id)), VkTest::kWaitLimitMs);

        if (action == 4) {
            // As the forward dialog posts it once a group is chosen and confirmed.
            CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatA, WQNR::NOTIFY_FORWARD_MSG, 0, QString(),
                { { QStringLiteral("dialogId"), kGroup }, { QStringLiteral("dialogType"), 0 },
                    { QStringLiteral("msgId"), qulonglong(chosen->id) }, { QStringLiteral("sourceType"), 0 },
                    { QStringLiteral("srcDialogId"), kUserB },
                    { QStringLiteral("noticeUniId"), QString() } });
            const QString sentToGroup
                = QStringLiteral("select id from userMessage where dialogId='%1' and message='chosen one' "
                                 "and serverId>0 and sendingState=0")
                      .arg(kGroup);
            QVERIFY(VkTest::waitUntil(
                [&] { return CWQBuilder::instance()->querySql(kPlatA, sentToGroup).size() == 1; }));
            return;
        }
        m_services.held();
        if (action == 6) {
            QVERIFY(!storedText(kPlatA, QStringLiteral("chosen one")));
            QVERIFY(CKLUserMessageDB::isDeletedByUser(kPlatA, *chosen));
        } else {
            QVERIFY(VkTest::waitUntil([&] {
                const CWQLocalMessageStore::Message* onServer
                    = m_server->server()->messages().message(quint64(chosen->serverId));
                return onServer && onServer->deletedFor.contains(kUserA);
            }));
        }
    }

    // A text with a NUL in it reads the same in the recipient's bubble and row as it was sent.
    void aTextWithANulArrivesWhole()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        openPane();
        sendText(kPlatB, kUserA, QStringLiteral("before") + QChar(0) + QStringLiteral(" after"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(*m_pane->view(), QStringLiteral("before")), VkTest::kWaitLimitMs);
        QVERIFY2(shows(*m_pane->view(), QStringLiteral(" after")),
            qPrintable(shownTexts().join(QLatin1Char('|'))));
        CWQChatListItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            tab.findChatRow(kUserB, &row) >= 0 && row->lastChat.contains(QStringLiteral("before")),
            VkTest::kWaitLimitMs);
        QVERIFY2(row->lastChat.contains(QStringLiteral(" after")), qPrintable(row->lastChat));
    }

    // A conversation removed from this computer stays away when the client signs in again,
    // though the synchronisation brings its last message once more; a new one brings it back.
    void aRemovedConversationStaysRemovedOverASignIn()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        sendText(kPlatB, kUserA, QStringLiteral("pushed before the removal"));
        QVERIFY(VkTest::waitUntil(
            [&] { return storedText(kPlatA, QStringLiteral("pushed before the removal")) != nullptr; }));
        {
            QWidget window;
            CWQChatlistTab tab(&window);
            CWQChatListItem* row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(tab.findChatRow(kUserB, &row) >= 0, VkTest::kWaitLimitMs);
            CWQChatListServices::instance()->removeConversation(kPlatA, kUserB);
            tab.removeChatItemById(kUserB);
        }
        restartClients();
        m_log->clear();
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL).isEmpty(); }));
        QVERIFY(!std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(kPlatA, kUserB)));
        QWidget window;
        CWQChatlistTab tab(&window);
        CWQChatListItem* row = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return tab.model()->rowCount() > 0; }));
        QVERIFY(tab.findChatRow(kUserB, &row) < 0);
        QVERIFY(signIn(kPlatB));
        sendText(kPlatB, kUserA, QStringLiteral("a new one"));
        QTRY_VERIFY_WITH_TIMEOUT(tab.findChatRow(kUserB, &row) >= 0, VkTest::kWaitLimitMs);
    }

    // "Qun-101" names no group (the group is "Qun-101@local.vokara"), yet an older server relayed
    // messages to it and an older client kept a row for it, which could not be opened. The stored
    // row goes at the sign-in, a pushed message makes none once the server's groups are asked for,
    // and the synchronisation that brings that message again does not bring the row back.
    void aMessageToNoGroupLeavesNoRow()
    {
        const OwnDataFolder data(m_state->filePath(QStringLiteral("client")));
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        CWQChatListDB::addChatItem(
            kPlatA, kNoGroup, WQ::WQDILAOG_TYPE_CONVGROUP, QStringLiteral("Demo group"), QString());
        // A message or a synchronisation naming it has the list read its row again: none comes.
        // The local reads run one after the other, so the notice row's answer comes after.
        CWQChatlistTab::requestChatItem(kNoGroup, false);
        CWQChatlistTab::requestChatItem(QStringLiteral("DIALOGID_NOTICE"), false);
        QVERIFY(
            VkTest::waitUntil([&] { return !rowsAnswered(QStringLiteral("DIALOGID_NOTICE")).isEmpty(); }));
        QVERIFY(rowsAnswered(kNoGroup).isEmpty());
        QVERIFY(storedRow(kPlatA, kNoGroup)); // until the server is asked for the groups again
        restartClients();
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(VkTest::waitUntil([&] { return !storedRow(kPlatA, kNoGroup); }));
        {
            QStringList shown;
            QWidget window;
            CWQChatlistTab tab(&window);
            watchInsertedRows(tab, &shown);
            QVERIFY(VkTest::waitUntil([&] { return tab.model()->rowCount() > 0; }));
            relayFromB(kNoGroup, QStringLiteral("pushed to no group"));
            // The message and its row are stored together; the row then goes with the groups' answer.
            QVERIFY(VkTest::waitUntil([&] {
                return storedText(kPlatA, QStringLiteral("pushed to no group"))
                    && !storedRow(kPlatA, kNoGroup);
            }));
            CWQChatListItem* row = nullptr;
            QVERIFY(tab.findChatRow(kNoGroup, &row) < 0);
            QVERIFY2(!shown.contains(kNoGroup), qPrintable(shown.join(QLatin1Char(' '))));
        }
        restartClients();
        m_log->clear();
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Entry& sync : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE))
                if (sync.map.value(QStringLiteral("dialogId")).toString() == kNoGroup)
                    return true;
            return false;
        }));
        QVERIFY(!storedRow(kPlatA, kNoGroup));
        QWidget window;
        CWQChatlistTab tab(&window);
        QVERIFY(VkTest::waitUntil([&] { return tab.model()->rowCount() > 0; }));
        CWQChatListItem* row = nullptr;
        QVERIFY(tab.findChatRow(kNoGroup, &row) < 0);
    }

    // A message of a group whose record has not reached the client yet (the user was just added)
    // has the client ask for its groups: the row shows with the group's name and opens.
    void aGroupJoinedBeforeItsRecordArrivedShowsAndOpens()
    {
        QVERIFY(signIn(kPlatA));
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
        QWidget window;
        CWQChatlistTab tab(&window);
        QVERIFY(VkTest::waitUntil([&] { return tab.model()->rowCount() > 0; }));
        CWQLocalServer& server = *m_server->server();
        const quint64 qunId
            = server.groups()
                  .create(kUserB, QStringLiteral("刚加入 Joined"), { kUserA }, server.messages().tick())
                  .qunId;
        const QString dialogId = CWQCommon::makeGroupDialogId(qint64(qunId), server.domain());
        relayFromB(dialogId, QStringLiteral("welcome"));
        CWQChatListItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            tab.findChatRow(dialogId, &row) >= 0 && row->name == QStringLiteral("刚加入 Joined"),
            VkTest::kWaitLimitMs);
        tab.openChatRow(tab.findChatRow(dialogId, &row), false);
        QVERIFY(tab.findChatRow(dialogId, &row) >= 0 && tab.findChatWindow(row));
    }

    void aRenamedGroupShowsItsNewNameInTheList_data()
    {
        QTest::addColumn<quint64>("viewer");
        QTest::newRow("renamer") << kPlatA; // the answer to its own change
        QTest::newRow("member") << kPlatB; // the push of another member's change
    }
    // The group's row in the conversation list takes the new name as soon as it is known, on the
    // renamer's client and on another member's.
    void aRenamedGroupShowsItsNewNameInTheList()
    {
        QFETCH(quint64, viewer);
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        CWQBuilder::instance()->switchLoginedServer(viewer);
        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        CWQChatListItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(tab.findChatRow(kGroup, &row) >= 0, VkTest::kWaitLimitMs);
        const std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfoOnly(kPlatA, kGroup));
        QVERIFY(group);
        group->name = QStringLiteral("新名字 Renamed");
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->updateConvgroupNew(kPlatA, group->toMap());
        QTRY_COMPARE_WITH_TIMEOUT(tab.findChatRow(kGroup, &row) >= 0 ? row->name : QString(),
            QStringLiteral("新名字 Renamed"), VkTest::kWaitLimitMs);
    }

private:
    // A series of connection attempts that ended without a connection.
    static bool attemptsFailed(const QList<int>& statuses)
    {
        const int connecting = statuses.indexOf(WQ::WQNetConnecting);
        return connecting >= 0 && statuses.indexOf(WQ::WQNetUnconnect, connecting) > connecting;
    }

    QString states() const
    {
        QStringList list;
        for (const CWQModelUserMessage* msg : m_pane->messages())
            list << QStringLiteral("%1:%2:%3").arg(msg->id).arg(int(msg->sendingState)).arg(msg->mimeType);
        QStringList sent;
        for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_USERMESSAGE_SENT))
            sent << QStringLiteral("%1:%2")
                        .arg(entry.map.value(QStringLiteral("msgId")).toString())
                        .arg(entry.code);
        return list.join(QLatin1Char(' ')) + QStringLiteral(" | sent ") + sent.join(QLatin1Char(' '));
    }

    QStringList received()
    {
        QStringList texts;
        for (const NotifyLog::Entry& push : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_RECV))
            texts << CWQModuleReqUserMessage::messageFromValue(push.map.value(QStringLiteral("msg"))).message;
        return texts;
    }

    // What the receiver got pushed or synchronised: a message the server took while the
    // receiver was still signing in comes with its synchronisation instead of a push.
    QStringList receivedOrSynced()
    {
        QStringList texts = received();
        for (const NotifyLog::Entry& sync : m_log->of(kPlatB, WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE))
            for (const QVariant& msg : sync.map.value(QStringLiteral("msgs")).toList())
                texts << CWQModuleReqUserMessage::messageFromValue(msg).message;
        return texts;
    }

    void openPane(const QString& dialogId = kUserB, const QString& name = QStringLiteral("Bob"),
        int dialogType = WQ::WQDILAOG_TYPE_PERSONAL)
    {
        m_pane.reset();
        m_chat = CWQModelChatItem();
        m_chat.dialogId = dialogId;
        m_chat.dialogType = dialogType;
        m_chat.name = name;
        m_pane = std::make_unique<CWQChatDetailView>();
        m_pane->resize(560, 520);
        m_pane->show();
        QSignalSpy ready(m_pane->view(), &WebkitWidget::signalWebkitInitFinished);
        m_pane->setChatItem(&m_chat);
        if (ready.isEmpty())
            QVERIFY(ready.wait(VkTest::kWaitLimitMs));
    }

    void sendText(quint64 from, const QString& to, const QString& text)
    {
        CWQModelUserMessage* message
            = CWQModelUserMessage::newOutgoingMessage(to, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = text;
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessage(from, message,
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                | CWQModuleReqUserMessage::KeepDraft);
    }
    // Texts "<prefix> 0" to "<prefix> 19" from B, longer than the view, all stored at A.
    bool twentyStoredFromB(const QString& prefix)
    {
        for (int i = 0; i < 20; ++i)
            sendText(kPlatB, kUserA, QStringLiteral("%1 %2").arg(prefix).arg(i));
        const QString stored
            = QStringLiteral("select id from userMessage where message like '%1 %'").arg(prefix);
        return VkTest::waitUntil(
            [&] { return CWQBuilder::instance()->querySql(kPlatA, stored).size() == 20; });
    }
    // The view shows its view-more link and takes a wheel at the top for more.
    static bool moreOffered(const MsgShowWidget& view)
    {
        return view.moreHistory
            && js(view,
                   QStringLiteral(
                       "getComputedStyle(document.getElementById('top').firstElementChild).display"))
                   .toString()
            != QLatin1String("none");
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const CWQModelUserMessage* msg : m_pane->messages())
            texts << msg->message;
        return texts;
    }
    // The texts of the shown messages whose bubbles show their send time.
    QStringList labelledTexts() const
    {
        QStringList texts;
        for (const CWQModelUserMessage* msg : m_pane->messages())
            if (m_pane->view()->hasTimeLabel(quint64(msg->id)))
                texts << msg->message;
        return texts;
    }
    // The stored message of a text, null when there is none.
    static std::unique_ptr<CWQModelUserMessage> storedText(quint64 uPlatId, const QString& text)
    {
        const QList<QVariantMap> rows = CWQBuilder::instance()->querySql(
            uPlatId, QStringLiteral("select id from userMessage where message = '%1'").arg(text));
        if (rows.isEmpty())
            return nullptr;
        return std::unique_ptr<CWQModelUserMessage>(CKLUserMessageDB::getMessageByMsgId(
            uPlatId, rows.first().value(QStringLiteral("id")).toLongLong()));
    }
    static bool shows(const WebkitWidget& view, const QString& text)
    {
        return js(view, QStringLiteral("document.getElementById('id_body').textContent"))
            .toString()
            .contains(text);
    }
    // The page stands at its end and the last bubble's bottom is inside the view.
    static bool newestInSight(const WebkitWidget& view)
    {
        const QWebFrame* frame = view.mainFrame();
        return frame->scrollBarValue(Qt::Vertical) >= frame->scrollBarMaximum(Qt::Vertical)
            && js(view,
                QStringLiteral(
                    "document.getElementById('id_body').lastElementChild.getBoundingClientRect().bottom"
                    " <= window.innerHeight + 1"))
                   .toBool();
    }
    static QString scrollState(const WebkitWidget& view)
    {
        const QWebFrame* frame = view.mainFrame();
        return QStringLiteral("value %1 of %2, view %3")
            .arg(frame->scrollBarValue(Qt::Vertical))
            .arg(frame->scrollBarMaximum(Qt::Vertical))
            .arg(view.height());
    }
    // Both users signed in; the pane is B's on A's conversation, with the message view's services
    // the program installs.
    // The pane's newest message with that attachment, or null.
    const CWQModelUserMessage* shownAttachment(const QString& resId) const
    {
        const CWQModelUserMessage* found = nullptr;
        for (const CWQModelUserMessage* msg : m_pane->messages())
            if (msg->attachmentResId == resId)
                found = msg;
        return found;
    }

    // The WAV files in the data folder whose names hold the resource id.
    static QStringList wavCopiesOf(const QString& resId)
    {
        QStringList found;
        QDirIterator files(CWQSettingsGlobal::instance()->getAppPath(),
            { QStringLiteral("*%1*.wav").arg(resId) }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            found << files.next();
        return found;
    }

    // The href of the link around a voice clip's element.
    static QString voiceLink(const WebkitWidget& view, const QString& voice)
    {
        return js(view,
            QStringLiteral("(function(){var e=document.querySelector('%1');"
                           "return e?e.parentNode.getAttribute('href'):'';})()")
                .arg(voice))
            .toString();
    }

    bool openReceiversPane()
    {
        CWQChatSubsystem::install();
        m_services.platId = kPlatB;
        CWQChatPaneServices::install(&m_services);
        if (!signIn(kPlatA) || !signIn(kPlatB))
            return false;
        CWQBuilder::instance()->switchLoginedServer(kPlatB); // the views' platform is the current one
        openPane(kUserA, QStringLiteral("Anna"));
        return m_pane && m_pane->isVisible();
    }
    // B's text to the dialog, relayed to A as an older server did: taken as it stands and pushed.
    void relayFromB(const QString& dialogId, const QString& text)
    {
        const std::unique_ptr<CWQModelUserMessage> message(
            CWQModelUserMessage::newOutgoingMessage(dialogId, WQ::WQDILAOG_TYPE_CONVGROUP));
        message->message = text;
        QVariantMap body = message->toMap();
        body.remove(QStringLiteral("id"));
        body.insert(QStringLiteral("sender"), kUserB);
        CWQLocalServer& server = *m_server->server();
        const CWQLocalMessageStore::Message& relayed
            = server.messages().add(kUserB, dialogId, true, { kUserB, kUserA }, body);
        server.pushTo(kUserA, PTCL_NOTIFY_INSTANT_MESSAGE,
            { { QStringLiteral("userMessage"), server.messages().viewFor(relayed, kUserA) },
                { QStringLiteral("mute"), 0 } });
    }
    QList<NotifyLog::Entry> rowsAnswered(const QString& dialogId) const
    {
        QList<NotifyLog::Entry> answers;
        for (const NotifyLog::Entry& entry : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM))
            if (entry.desc == dialogId)
                answers << entry;
        return answers;
    }
    static bool storedRow(quint64 uPlatId, const QString& dialogId)
    {
        return std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(uPlatId, dialogId))
            != nullptr;
    }
    // Collects the dialog ids of the rows the tab's list takes, as it takes them.
    static void watchInsertedRows(CWQChatlistTab& tab, QStringList* shown)
    {
        QAbstractItemModel* model = tab.model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &tab,
            [model, shown](const QModelIndex&, int first, int last) {
                for (int i = first; i <= last; ++i)
                    *shown << reinterpret_cast<const CWQChatListItem*>(
                        model->index(i, 0).data().toULongLong())
                                  ->dialogId;
            });
    }
    // Every client platform ends, as when the program exits, and the registry starts anew on
    // the same data folder.
    void restartClients()
    {
        stopClients();
        startClients();
    }
    // The bubble's picture is a decoded file, not the placeholder.
    bool showsFile(const QString& img) const
    {
        const WebkitWidget& view = *m_pane->view();
        return attr(view, img, QStringLiteral("src")).startsWith(QLatin1String("file:"))
            && js(view, QStringLiteral("document.querySelector('%1').naturalWidth").arg(img)).toInt() > 0;
    }
    // A user's upload (A's unless named) of a file through the module, after its transfer ended.
    CWQModelResourceInfo upload(const QString& path, quint64 from = kPlatA)
    {
        CWQModelResourceInfo info;
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            from, path, QString(), false, info);
        if (!VkTest::waitUntil([&] { return finished(info.resourceId, from); }))
            return CWQModelResourceInfo();
        return info;
    }
    bool finished(const QString& resId, quint64 uPlatId = kPlatA) const
    {
        return m_log->finalStatus(uPlatId, resId) == 0;
    }
    // Sent by A to B unless named otherwise.
    void sendAttachment(const CWQModelResourceInfo& resource, const QString& mimeType, const QString& text,
        quint64 from = kPlatA, const QString& to = kUserB)
    {
        CWQModelUserMessage* message
            = CWQModelUserMessage::newOutgoingMessage(to, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = text;
        message->attachmentResId = resource.resourceId;
        message->attachmentName = resource.fileName;
        message->mimeType = mimeType;
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessage(from, message,
            CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                | CWQModuleReqUserMessage::KeepDraft);
    }

    std::unique_ptr<CWQChatDetailView> m_pane;
    CWQModelChatItem m_chat;
    PlatformServices m_services;
};

VK_TEST_MAIN(TestChatPaneEndToEnd)
#include "tst_chatpane_e2e.moc"
