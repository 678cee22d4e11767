// The contacts windows of two users signed in to the local server, installed as the program
// installs them: the own card edited, saved and seen again after a restart and by the other
// user; a refused save answered once; the mini card; an invitation by mobile answered and
// accepted by the other user; the subscription card.
#include "support/NotifySpy.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include "../modules/TwoUserRig.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"
#include "chat/MsgViewServices.h"
#include "contacts/CWQAddNewContactDialog.h"
#include "contacts/CWQColTableModel.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactListDelegate.h"
#include "contacts/CWQContactListView.h"
#include "contacts/CWQContactMicroDetailInfoViewEx.h"
#include "contacts/CWQContactShowCardInfo.h"
#include "contacts/CWQContactsSubsystem.h"
#include "contacts/CWQEditCardResumeItemWidget.h"
#include "contacts/CWQNewContactItem.h"
#include "contacts/CWQNewContactReplyDialog.h"
#include "contacts/CWQNewContactTableviewEx.h"
#include "contacts/CWQOrgCardPhotoItemDelegate.h"
#include "contacts/CWQOrgCardResumeSummaryWidget.h"
#include "contacts/CWQOrgCardResumeWidget.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "contacts/CWQSendInviteDialog.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQShownPictures.h"
#include "core/QPMCache.h"
#include "groups/CWQGroupMemberDialog.h"
#include "groups/CWQMemberGridWidget.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqOrg.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/ContactPackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "records/ContactRecords.h"
#include "shell/CWQMainTabForms.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQWidgetServices.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
const quint64 kPlatA = 7401;
const quint64 kPlatB = 7402;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");
const QString kSharedGroup = QStringLiteral("Qun-101@local.vokara");

QString outputFolder()
{
    const QString folder
        = qEnvironmentVariable("VK_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Answers the modal windows a user would answer: counts the message boxes and closes them,
// and writes the reply into an open reply dialog.
class ModalWatcher : public QObject {
public:
    ModalWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (auto* box = qobject_cast<CWQMessageBoxDialog*>(window)) {
                    boxes << box->messageLabel()->text();
                    box->done(answer);
                } else if (auto* reply = qobject_cast<CWQNewContactReplyDialog*>(window)) {
                    reply->messageEdit()->setPlainText(replyText);
                    reply->sureButton()->click();
                }
            }
        });
        m_timer.start(50);
    }
    QStringList boxes;
    QString replyText;
    int answer = 1; // 1 is OK, 0 Cancel

private:
    QTimer m_timer;
};

// The file dialog answers with the picture the test made; the rest is the program's own.
class PickingServices : public CWQShellWidgetServices {
public:
    void getOpenFilePath(QWidget*, int, const QObject*, std::function<void(const QString&)> chosen) override
    {
        if (!picked.isEmpty())
            chosen(picked);
    }
    QString picked;
};

// The colour at the middle of what the button paints.
QColor paintedMiddle(QWidget* button)
{
    const QImage image = button->grab().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The other user's window with their conversation list, where the first user's chat opens.
struct ChatWithFirstUser {
    ChatWithFirstUser()
        : tab(new CWQChatlistTab(&window))
    {
        window.resize(scaledPixels(900), scaledPixels(600));
        (new QVBoxLayout(&window))->addWidget(tab);
        window.show();
    }
    int row() const
    {
        for (int row = 0; row < tab->model()->rowCount(); ++row)
            if (tab->model()->item(row)->dialogId == kUserA)
                return row;
        return -1;
    }
    QWidget window;
    CWQChatlistTab* tab;
};

// What the button paints with no picture: its default head.
QColor defaultLook(const CWQButtonResImage& button)
{
    CWQButtonResImage plain;
    plain.resize(button.size());
    plain.m_defaultPicture = button.m_defaultPicture;
    plain.m_radius = button.m_radius;
    plain.m_scaleMode = button.m_scaleMode;
    plain.m_statusMark = button.m_statusMark;
    plain.m_options = button.m_options & ~CWQButtonImage::OptLoaded;
    return paintedMiddle(&plain);
}

QString shownSign(CWQContactDetailInfoViewEx* card)
{
    return card->body() ? card->body()->getSign() : QString();
}
} // namespace

class TestCardsEndToEnd : public QObject, public TwoUserRig {
    Q_OBJECT

public:
    TestCardsEndToEnd()
        : TwoUserRig(kPlatA, kPlatB)
    {
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance();
        prepareClients(3000);
        CWQChatSubsystem::install();
        CWQContactsSubsystem::install();
        CWQWidgetServices::install(&m_pick);
        // As in the program, closing the last window does not end the event loops.
        QApplication::setQuitOnLastWindowClosed(false);
        // The windows as users see them: with the shipped translation and style sheet.
        CWQStartup::initResources();
        QVERIFY(m_translator.load(QStringLiteral(":/lang/vokara_cn.qm")));
        QApplication::installTranslator(&m_translator);
        QFile skin(QStringLiteral(":/lang/skin.qss"));
        QVERIFY(skin.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    }

    void init() { QVERIFY2(startRig(), qPrintable(m_server->error())); }

    void cleanup()
    {
        closeCards();
        stopRig();
    }

    void installationFillsTheHooks()
    {
        const CWQShellHooks& hooks = CWQShellHooks::instance();
        QVERIFY(hooks.showPersonalCard);
        QVERIFY(hooks.showContactHoverCard);
        QVERIFY(hooks.deleteContactHoverCard);
        QVERIFY(hooks.runSendInviteDialog);
        QVERIFY(hooks.runCreateEntry);
    }

    void ownCardEditsPersistAndReachTheOtherUser()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatA);
        CWQShellHooks::instance().showPersonalCard(kUserA);
        CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
        CWQContactDetailInfoViewEx* card = dialog->cardView();
        QVERIFY(dialog->isVisible());
        QCOMPARE(card->userUniId(), kUserA);
        QVERIFY(!card->editButton()->isHidden());
        QVERIFY(card->addButton()->isHidden());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL));

        card->editContact();
        CWQOrgCardResumeSummaryWidget* body = card->body();
        QVERIFY(body && !body->signEdit()->isReadOnly());
        body->signEdit()->setPlainText(QStringLiteral("Always learning, 永远学习"));
        body->summaryEdit()->setPlainText(QStringLiteral("Builds the desktop client."));
        CWQOrgCardResumeWidget* resume = body->getResumeWidget();
        resume->onAddItem(CWQEditCardResumeItemWidget::AddCareer);
        auto* entry = qobject_cast<CWQEditCardResumeItemWidget*>(resume->rowsLayout()->itemAt(1)->widget());
        QVERIFY(entry);
        QTest::keyClicks(entry->nameEdit(), QStringLiteral("Vokara"));
        QTest::keyClicks(entry->positionEdit(), QStringLiteral("Engineer"));
        QTest::keyClicks(entry->yearFromEdit(), QStringLiteral("2016"));
        QTest::keyClicks(entry->monthFromEdit(), QStringLiteral("4"));
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        m_pick.picked = m_state->filePath(QStringLiteral("photo.png"));
        QVERIFY(image.save(m_pick.picked, "PNG"));
        body->onClickedAddPhoto();
        QVERIFY(!body->pendingUploadId().isEmpty());
        QVERIFY(VkTest::waitUntil([&] { return body->getCardPhotoList().size() == 1; }, 20000));
        const QString photoId
            = body->getCardPhotoList().first().toMap().value(QStringLiteral("resId")).toString();

        // A new head image through the crop dialog.
        card->editPhoto();
        QWidget* crop = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("CWQPhotoSettingDialog") && window->isVisible())
                crop = window;
        QVERIFY(crop);
        const QString head = m_state->filePath(QStringLiteral("head.png"));
        QImage headImage(96, 96, QImage::Format_RGB32);
        headImage.fill(Qt::darkMagenta);
        QVERIFY(headImage.save(head, "PNG"));
        QVERIFY(QMetaObject::invokeMethod(crop, "photoEditted", Q_ARG(QString, head)));
        crop->close();

        // The other user's contact list syncs once more after the save.
        const int otherUsersSyncs = m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST).size();
        card->saveEdit();
        QVERIFY(!card->isEditing());
        // The head image leaves once its upload has finished: the card's second change.
        // The log hears it on the answering thread, the card a moment later.
        QVERIFY(VkTest::waitUntil(
            [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).size() >= 2; }, 20000));
        QVERIFY(VkTest::waitUntil([&] { return !card->headButton()->resId().isEmpty(); }, 20000));
        const QString headId = card->headButton()->resId();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY));
        for (int type :
            { WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION,
                WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY })
            QCOMPARE(m_log->of(kPlatA, type).last().code, 0);
        QCOMPARE(shownSign(card), QStringLiteral("Always learning, 永远学习"));
        QTRY_COMPARE_WITH_TIMEOUT(paintedMiddle(card->headButton()), QColor(Qt::darkMagenta), 20000);
        dialog->grab().save(outputFolder() + QStringLiteral("/contact_card_own.png"));
        // A photo of the card opens the picture viewer over the card's photos.
        card->body()->onClickedCardPhoto(photoId);
        QVERIFY(card->body()->pictureViewer());
        QVERIFY(card->body()->pictureViewer()->inherits("CWQPictureShowDialog"));
        card->body()->pictureViewer()->close();

        // The other user opens the card and sees what was saved.
        current(kPlatB);
        CWQShellHooks::instance().showPersonalCard(kUserA);
        QCOMPARE(card->userUniId(), kUserA);
        QVERIFY(VkTest::waitUntil(
            [&] { return shownSign(card) == QStringLiteral("Always learning, 永远学习"); }, 20000));
        QVERIFY(card->card()->summary.contains(photoId));
        QVERIFY(card->card()->careerList.contains(QStringLiteral("Vokara")));
        QVERIFY(VkTest::waitUntil(
            [&] { return card->headButton()->resId().startsWith(CWQCommon::removeResIdSuffix(headId)); },
            10000));
        QVERIFY(card->editButton()->isHidden());
        // What is painted is the new picture, not only its id.
        QTRY_COMPARE_WITH_TIMEOUT(paintedMiddle(card->headButton()), QColor(Qt::darkMagenta), 20000);
        dialog->grab().save(outputFolder() + QStringLiteral("/contact_card_other.png"));
        // Without opening the card: the server has the other user sync their contacts again,
        // and the stored contact every list of theirs reads takes the new head.
        QVERIFY(VkTest::waitUntil(
            [&] {
                std::unique_ptr<CWQModelContact> a(CWQContactDB::getContactByUniId(kPlatB, kUserA));
                return a && !a->photoResId.isEmpty()
                    && headId.startsWith(CWQCommon::removeResIdSuffix(a->photoResId));
            },
            20000));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST).size() > otherUsersSyncs, 20000);
        // And in every group the two share, the other user's stored member takes it too.
        QVERIFY(VkTest::waitUntil(
            [&] {
                std::unique_ptr<CKLModelConvGroupMember> a(
                    CKLConvGroupDB::getMemberByUserUniId(kPlatB, kUserA, kSharedGroup));
                return a && !a->photoResId.isEmpty()
                    && headId.startsWith(CWQCommon::removeResIdSuffix(a->photoResId));
            },
            20000));
        // The group's members dialog paints that head in the member's row.
        {
            CWQGroupMemberDialog members(kSharedGroup);
            members.show();
            const int row = members.findMemberRow(kUserA);
            QVERIFY(row >= 0);
            const QModelIndex headCell = members.proxy()->mapFromSource(members.memberModel()->index(row, 1));
            members.table()->scrollTo(headCell);
            CWQMemberHeadWidget* head = nullptr;
            QVERIFY(VkTest::waitUntil(
                [&] {
                    return (
                        head = qobject_cast<CWQMemberHeadWidget*>(members.table()->indexWidget(headCell)));
                },
                10000));
            QTRY_COMPARE_WITH_TIMEOUT(paintedMiddle(head->headButton()), QColor(Qt::darkMagenta), 20000);
            members.grab().save(outputFolder() + QStringLiteral("/group_members_new_head.png"));
        }

        // After a restart the stored card shows at once, before the server answers.
        closeCards();
        stopClients();
        startClients();
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx again;
        again.setEmbeddedMode(false);
        QVERIFY(again.setUserUniId(kUserA, false));
        QCOMPARE(shownSign(&again), QStringLiteral("Always learning, 永远学习"));
        QVERIFY(again.card()->careerList.contains(QStringLiteral("Vokara")));
    }

    void refusedSaveIsReportedOnceByTheCardThatSaved()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQShellHooks::instance().showPersonalCard(kUserA);
        CWQContactDetailInfoViewEx* saving = CWQPersonalInfoDialog::instance()->cardView();
        CWQContactDetailInfoViewEx other;
        other.setEmbeddedMode(false);
        QVERIFY(other.setUserUniId(kUserA, false));
        // Both cards asked for the card; its answers come before the edit.
        QVERIFY(VkTest::waitUntil(
            [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL).size() >= 2; }, 10000));

        m_server->server()->setSilent(PTCL_MODIFY_CARD, true);
        ModalWatcher watcher;
        saving->editContact();
        saving->body()->signEdit()->setPlainText(QStringLiteral("never arrives"));
        saving->saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QVERIFY(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code != 0);
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty() && saving->isEditing(); }, 10000));
        QCOMPARE(watcher.boxes, QStringList { QStringLiteral("保存个人信息失败，请重试。") });
        QVERIFY(saving->isEditing());
        QVERIFY(!other.isEditing());
        // The record holds the stored signature again.
        QVERIFY(saving->card()->sign != QStringLiteral("never arrives"));
        saving->cancelEdit();
        CWQPersonalInfoDialog::instance()->hide();
    }

    // The contacts tab's card saved first and was answered; then the personal card dialog
    // saves and the server refuses: only the dialog's card tells it and edits again.
    void aRefusedSaveIsAnsweredOnlyByTheCardThatSaved()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx earlier;
        QVERIFY(showOwnCard(earlier));
        earlier.editContact();
        earlier.body()->signEdit()->setPlainText(QStringLiteral("saved first"));
        m_log->clear();
        earlier.saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);

        CWQShellHooks::instance().showPersonalCard(kUserA);
        CWQContactDetailInfoViewEx* saving = CWQPersonalInfoDialog::instance()->cardView();
        QVERIFY(VkTest::waitUntil([&] { return shownSign(saving) == QStringLiteral("saved first"); }, 20000));
        m_server->server()->setRefused(PTCL_MODIFY_CARD, 7);
        ModalWatcher watcher;
        saving->editContact();
        saving->body()->signEdit()->setPlainText(QStringLiteral("refused"));
        m_log->clear();
        saving->saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 7);
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty() && saving->isEditing(); }, 10000));
        QCOMPARE(watcher.boxes, QStringList { QStringLiteral("保存个人信息失败，请重试。") });
        QVERIFY(!earlier.isEditing());
        QCOMPARE(earlier.card()->sign, QStringLiteral("saved first"));
        QCOMPARE(saving->card()->sign, QStringLiteral("saved first"));
        m_server->server()->setRefused(PTCL_MODIFY_CARD, 0);
        saving->cancelEdit();
        CWQPersonalInfoDialog::instance()->hide();
    }

    // The server refuses the change that names a new head: cancelling the edit shows the head it
    // kept, on the card and in the user's group, and the next save does not name the refused one.
    void aRefusedHeadIsGoneAfterCancelling()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        const auto groupHead = [&] {
            std::unique_ptr<CKLModelConvGroupMember> self(
                CKLConvGroupDB::getMemberByUserUniId(kPlatA, kUserA, kSharedGroup));
            return self ? self->photoResId : QStringLiteral("(not a member)");
        };
        QVERIFY(VkTest::waitUntil([&] { return groupHead() == serverHead(); }, 20000));
        const QString before = serverHead();
        const QColor shownBefore = paintedMiddle(card.headButton());
        m_server->server()->setRefused(PTCL_MODIFY_CARD, 7);
        ModalWatcher watcher;
        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("refused-change.png"), Qt::darkGreen));
        m_log->clear();
        card.saveEdit();
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty() && card.isEditing(); }, 30000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 7);
        card.cancelEdit();
        QCOMPARE(card.headButton()->resId(), before.isEmpty() ? QString() : before + QStringLiteral("_96"));
        QCOMPARE(paintedMiddle(card.headButton()), shownBefore);
        QCOMPARE(groupHead(), before);
        QCOMPARE(serverHead(), before);

        m_server->server()->setRefused(PTCL_MODIFY_CARD, 0);
        card.editContact();
        card.body()->signEdit()->setPlainText(QStringLiteral("after the refusal"));
        m_log->clear();
        card.saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        QCOMPARE(serverHead(), before);
        QCOMPARE(groupHead(), before);
        QCOMPARE(card.headButton()->resId(), before.isEmpty() ? QString() : before + QStringLiteral("_96"));
    }

    // A save with a new head and a new sign sends the change before and after the head's upload;
    // the server refuses both: behind the box the card shows the head and sign it kept, and
    // the edit comes back with the sign as typed.
    void aRefusedHeadAndSignKeepWhatWasTyped()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        const QString head = serverHead();
        const QString sign = card.card()->sign;
        const QString typed = QStringLiteral("typed, then refused 拒绝");
        m_server->server()->setRefused(PTCL_MODIFY_CARD, 7);
        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("refused-with-sign.png"), Qt::darkMagenta));
        card.body()->signEdit()->setPlainText(typed);
        m_log->clear();
        card.saveEdit();
        QVERIFY(VkTest::waitUntil(
            [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).size() == 2; }, 30000));
        for (const NotifyLog::Entry& answer : m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD))
            QCOMPARE(answer.code, 7);
        QCoreApplication::processEvents();
        QVERIFY(!card.isEditing());
        QCOMPARE(card.headButton()->resId(), head.isEmpty() ? QString() : head + QStringLiteral("_96"));
        QCOMPARE(shownSign(&card), sign);
        QCOMPARE(card.card()->sign, sign);

        ModalWatcher watcher;
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty() && card.isEditing(); }, 10000));
        QCOMPARE(watcher.boxes, QStringList { QStringLiteral("保存个人信息失败，请重试。") });
        QCOMPARE(shownSign(&card), typed);
        m_server->server()->setRefused(PTCL_MODIFY_CARD, 0);
        m_log->clear();
        card.saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(serverHead() != head, 20000);
        QCOMPARE(shownSign(&card), typed);
    }

    // Saved in the personal card dialog: the contacts tab's card of the user shows what was saved,
    // and a card that is being edited shows it once its edit is cancelled.
    void aSaveInTheDialogReachesTheTabsOwnCard_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("shown") << false;
        QTest::newRow("being edited") << true;
    }
    void aSaveInTheDialogReachesTheTabsOwnCard()
    {
        QFETCH(bool, editing);
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx tabCard;
        QVERIFY(showOwnCard(tabCard));
        if (editing)
            tabCard.editContact();
        CWQShellHooks::instance().showPersonalCard(kUserA);
        CWQContactDetailInfoViewEx* saving = CWQPersonalInfoDialog::instance()->cardView();
        QVERIFY(VkTest::waitUntil([&] { return saving->body() != nullptr; }, 20000));
        const auto restore = qScopeGuard([] { CWQPersonalInfoDialog::instance()->hide(); });
        saving->editContact();
        saving->body()->signEdit()->setPlainText(QStringLiteral("saved in the dialog"));
        saving->body()->summaryEdit()->setPlainText(QStringLiteral("A summary from the dialog."));
        m_log->clear();
        saving->saveEdit();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY).last().code, 0);
        if (editing) {
            QVERIFY(tabCard.isEditing());
            tabCard.cancelEdit();
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownSign(&tabCard), QStringLiteral("saved in the dialog"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            tabCard.body()->getSummary() == QStringLiteral("A summary from the dialog."), 20000);
        QCOMPARE(tabCard.card()->sign, QStringLiteral("saved in the dialog"));
    }

    // The server refuses the new head's upload: the user is told, the card shows the head the
    // server has, and the next save sends the chosen picture again.
    void aFailedHeadUploadIsToldAndSentAgainByTheNextSave()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        const QString before = serverHead();
        const QColor shownBefore = paintedMiddle(card.headButton());
        m_server->server()->setRefused(PTCL_RESOURCE_POST, 503);
        ModalWatcher watcher;
        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("refused-upload.png"), Qt::darkRed));
        QCOMPARE(paintedMiddle(card.headButton()), QColor(Qt::darkRed));
        card.saveEdit();
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty(); }, 30000));
        QCOMPARE(watcher.boxes, QStringList { QStringLiteral("新头像上传失败，再次保存即可重试。") });
        QCOMPARE(serverHead(), before);
        QCOMPARE(card.headButton()->resId(), before.isEmpty() ? QString() : before + QStringLiteral("_96"));
        QCOMPARE(paintedMiddle(card.headButton()), shownBefore);

        // Accepted now: the next save, with nothing else changed, sends the picture again.
        m_server->server()->setRefused(PTCL_RESOURCE_POST, 0);
        card.editContact();
        QCOMPARE(paintedMiddle(card.headButton()), QColor(Qt::darkRed));
        card.saveEdit();
        QVERIFY(VkTest::waitUntil(
            [&] {
                return serverHead() != before
                    && m_server->server()->resources().files().hasResource(serverHead());
            },
            30000));
        QVERIFY(card.headButton()->resId().startsWith(serverHead()));
        QCOMPARE(watcher.boxes.size(), 1);
    }

    // The other user, looking at their conversation with the first: after the first user's
    // head change the row and the open chat's header take the new head.
    void aNewHeadReachesTheOtherUsersConversation()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatB);
        ChatWithFirstUser chat;
        CWQChatlistTab& tab = *chat.tab;
        QWidget& window = chat.window;
        const auto rowOfA = [&chat] { return chat.row(); };
        QTRY_VERIFY_WITH_TIMEOUT(rowOfA() >= 0, 20000);
        QVERIFY(tab.openChatRow(rowOfA(), false));
        QVERIFY(tab.currentChatPage());
        auto* header = tab.currentChatPage()->findChild<CWQButtonResImage*>(QStringLiteral("personalPhoto"));
        QVERIFY(header);

        // A head already on the resource server, named by the first user's card change.
        const QString headId = QStringLiteral("head-of-a-7401");
        QImage headImage(96, 96, QImage::Format_RGB32);
        headImage.fill(Qt::darkBlue);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && headImage.save(&buffer, "PNG"));
        m_server->server()->resources().files().putResource(
            headId, png, QStringLiteral("head.png"), QStringLiteral("image/png"));
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(
            kPlatA, headId, QStringLiteral("new head"));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);

        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->item(rowOfA())->headerResId, headId, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(header->resId().startsWith(headId), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(paintedMiddle(header), QColor(Qt::darkBlue), 20000);
        window.grab().save(outputFolder() + QStringLiteral("/chat_row_new_head.png"));
        tab.openChatRow(-1, true);
    }

    // What the first user sets as their head, by their card's change, seen by the other user
    // on each road a head takes (the conversation row, the chat's header, the card, a group's
    // members): decoded at the box it is drawn in, never above it, and the default head when
    // it is refused.
    void aHeadFromOutsideIsKeptAtTheSizeItIsDrawn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("shown"); // invalid: the default head
        QTest::newRow("real 6000 x 6000 PNG") << PictureBombs::png(6000, 6000) << QColor(Qt::black);
        // Its 16 x 16 of data, spread over what the header names, decodes grey.
        QTest::newRow("JPEG header naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000) << QColor(0x80, 0x80, 0x80);
        QTest::newRow("PNG naming 50000 x 50000") << PictureBombs::png(50000, 50000) << QColor();
        QTest::newRow("6000 x 6000 PNG cut short") << PictureBombs::png(6000, 6000).left(60) << QColor();
    }

    void aHeadFromOutsideIsKeptAtTheSizeItIsDrawn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, shown);
        const bool shows = shown.isValid();
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatB);
        ChatWithFirstUser chat;
        CWQChatlistTab& tab = *chat.tab;
        QWidget& window = chat.window;
        const auto rowOfA = [&chat] { return chat.row(); };
        QTRY_VERIFY_WITH_TIMEOUT(rowOfA() >= 0, 20000);
        QVERIFY(tab.openChatRow(rowOfA(), false));
        auto* header = tab.currentChatPage()->findChild<CWQButtonResImage*>(QStringLiteral("personalPhoto"));
        QVERIFY(header);
        const QColor defaultHead = paintedMiddle(header);

        // Uploaded under the id of its head size, so no server makes a smaller copy of it.
        const QString headId
            = QStringLiteral("hostile-head-%1_96").arg(QTest::currentDataTag()).replace(' ', '-');
        m_server->server()->resources().files().putResource(
            headId, bytes, QStringLiteral("head.png"), QStringLiteral("image/png"));
        QSet<QString> answered;
        QObject context;
        connect(CWQShownPictures::instance(), &CWQShownPictures::shown, &context,
            [&answered](const QString& source) { answered << source; });
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(
            kPlatA, headId, QStringLiteral("new head"));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        current(kPlatB);
        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->item(rowOfA())->headerResId, headId, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(header->resId().startsWith(headId), 20000);

        // The conversation row: asked at each paint, decoded off the window thread.
        QTRY_VERIFY_WITH_TIMEOUT((tab.update(), answered.contains(headId)), 20000);
        const QPixmap row = CWQShownPictures::instance()->head(kPlatB, headId);
        QCOMPARE(!row.isNull(), shows);
        const QSize box = CWQShownPictures::headBox();
        QVERIFY(row.width() <= box.width() && row.height() <= box.height());

        // The buttons of the chat's header, the card and the group's members dialog.
        CWQContactDetailInfoViewEx card;
        card.setEmbeddedMode(false);
        QVERIFY(card.setUserUniId(kUserA, false));
        card.show();
        QVERIFY(VkTest::waitUntil(
            [&] {
                std::unique_ptr<CKLModelConvGroupMember> a(
                    CKLConvGroupDB::getMemberByUserUniId(kPlatB, kUserA, kSharedGroup));
                return a && a->photoResId.startsWith(CWQCommon::removeResIdSuffix(headId));
            },
            20000));
        CWQGroupMemberDialog members(kSharedGroup);
        members.show();
        const int memberRow = members.findMemberRow(kUserA);
        QVERIFY(memberRow >= 0);
        const QModelIndex headCell
            = members.proxy()->mapFromSource(members.memberModel()->index(memberRow, 1));
        members.table()->scrollTo(headCell);
        CWQMemberHeadWidget* member = nullptr;
        QVERIFY(VkTest::waitUntil(
            [&] {
                return (member = qobject_cast<CWQMemberHeadWidget*>(members.table()->indexWidget(headCell)));
            },
            10000));
        QTRY_VERIFY_WITH_TIMEOUT(card.headButton()->resId().startsWith(headId), 20000);
        for (CWQButtonResImage* button : { header, card.headButton(), member->headButton() }) {
            button->update();
            const QSize drawn = button->size() * button->devicePixelRatioF() * 2;
            if (shows) {
                QTRY_COMPARE_WITH_TIMEOUT(paintedMiddle(button), shown, 20000);
                QVERIFY2(
                    button->m_pixmap.width() <= drawn.width() && button->m_pixmap.height() <= drawn.height(),
                    qPrintable(QStringLiteral("%1x%2")
                                   .arg(button->m_pixmap.width())
                                   .arg(button->m_pixmap.height())));
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(CWQShownPictures::instance()->isRefused(button->localPath(),
                                             button->size() * button->devicePixelRatioF()),
                    20000);
                QCOMPARE(paintedMiddle(button), defaultLook(*button));
            }
        }
        QVERIFY(QPMCache::instance()->totalCost() <= QPMCache::kCostLimit);
        window.grab().save(outputFolder() + QStringLiteral("/chat_row_hostile_head.png"));
        closeCards();
        tab.openChatRow(-1, true);
    }

    // The user's new head finishes uploading after the card moved on to another person: it
    // stays the user's own, on the server and in the store, and that person keeps their head.
    void ownHeadUploadStaysWithTheOwnCard()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        std::unique_ptr<CWQModelContact> before(CWQContactDB::getContactByUniId(kPlatA, kUserB));
        QVERIFY(before);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("own-head.png"), Qt::darkYellow));
        m_log->clear();
        card.saveEdit();
        QVERIFY(card.setUserUniId(kUserB, true));
        const QString shownHead = card.headButton()->resId();
        // The head's change leaves once the upload has ended, from the card's own hearing of it.
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        QCOMPARE(card.userUniId(), kUserB);
        QCOMPARE(card.headButton()->resId(), shownHead);
        std::unique_ptr<CWQModelContact> after(CWQContactDB::getContactByUniId(kPlatA, kUserB));
        QVERIFY(after);
        QCOMPARE(after->photoResId, before->photoResId);
    }

    // The save is refused after the card moved on to another person: the user is told, the
    // store takes the head back, and that person's card keeps its own values.
    void aRefusedSaveIsToldWhileAnotherPersonIsShown()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        // The user among their own contacts, where the card writes the head it uploads.
        const QString storedHead = card.card() ? card.card()->photoResId : QString();
        CWQModelContact self;
        self.id = 990001;
        self.userUniId = kUserA;
        self.name = QStringLiteral("王伟");
        self.photoResId = storedHead;
        CWQContactDB::addContact(kPlatA, &self);
        m_server->server()->setSilent(PTCL_MODIFY_CARD, true);
        ModalWatcher watcher;
        card.editContact();
        card.body()->signEdit()->setPlainText(QStringLiteral("refused"));
        QVERIFY(chooseHead(card, QStringLiteral("refused-head.png"), Qt::darkBlue));
        m_log->clear();
        card.saveEdit();
        QVERIFY(card.setUserUniId(kUserB, true));
        const QString otherSign = card.card() ? card.card()->sign : QString();
        // The sign's change and, after the upload, the head's: both refused.
        QVERIFY(VkTest::waitUntil(
            [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).size() >= 2; }, 30000));
        QVERIFY(VkTest::waitUntil([&] { return !watcher.boxes.isEmpty(); }, 10000));
        QCOMPARE(watcher.boxes, QStringList { QStringLiteral("保存个人信息失败，请重试。") });
        QVERIFY(VkTest::waitUntil(
            [&] {
                std::unique_ptr<CWQModelContact> own(CWQContactDB::getContactByUniId(kPlatA, kUserA));
                return own && own->photoResId == storedHead;
            },
            10000));
        QCOMPARE(card.userUniId(), kUserB);
        QVERIFY(!card.isEditing());
        QCOMPARE(card.card() ? card.card()->sign : QString(), otherSign);
        m_server->server()->setSilent(PTCL_MODIFY_CARD, false);
    }

    // A chosen head leaves once, whatever is saved after it, and the server's card names it only
    // once it is there: a picture whose upload never ends is never named.
    void aNewHeadIsUploadedOnceAndNamedOnceUploaded()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        CWQLocalResourceServer& resources = m_server->server()->resources();
        const auto uploads = [&] {
            const QList<CWQLocalResourceServer::Request> requests = resources.requests();
            return std::count_if(
                requests.begin(), requests.end(), [](const CWQLocalResourceServer::Request& r) {
                    return r.command == PTCL_RESOURCE_POST || r.command == PTCL_SAVE_AS_RESOURCE;
                });
        };
        const auto saveAndWait = [&](const QString& sign, int answers) {
            card.editContact();
            card.body()->signEdit()->setPlainText(sign);
            m_log->clear();
            card.saveEdit();
            return VkTest::waitUntil(
                [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).size() >= answers; },
                20000);
        };

        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("head-once.png"), Qt::darkGreen));
        QVERIFY(saveAndWait(QStringLiteral("first"), 2));
        QVERIFY(VkTest::waitUntil(
            [&] { return !serverHead().isEmpty() && resources.files().hasResource(serverHead()); }, 20000));
        const QString uploaded = serverHead();
        const qint64 sent = uploads();
        QVERIFY(sent > 0);

        // Only the signature changes: nothing is uploaded, the head stays the uploaded one.
        QVERIFY(saveAndWait(QStringLiteral("second"), 1));
        QCOMPARE(uploads(), sent);
        QCOMPARE(serverHead(), uploaded);

        // The next head's upload never ends: the change that leaves meanwhile names the head in use.
        resources.dropOn(PTCL_RESOURCE_POST, 1000);
        card.editContact();
        QVERIFY(chooseHead(card, QStringLiteral("head-lost.png"), Qt::darkRed));
        QVERIFY(saveAndWait(QStringLiteral("third"), 1));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        QCOMPARE(serverHead(), uploaded);
        resources.dropOn(PTCL_RESOURCE_POST, 0);
    }

    // While the user's own card change waits for its answer, another person's card still takes
    // their head and signature from the server's reply.
    void anotherPersonsReplyAppliesDuringTheOwnChange()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        const QString sign = QStringLiteral("Signed on another device");
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(kPlatB, QString(), sign);
        QVERIFY(waitFor(kPlatB, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD, 20000));
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD).last().code, 0);
        current(kPlatA);
        CWQContactDetailInfoViewEx card;
        QVERIFY(showOwnCard(card));
        m_server->server()->setSilent(PTCL_MODIFY_CARD, true);
        card.editContact();
        card.body()->signEdit()->setPlainText(QStringLiteral("an answer that never comes"));
        card.saveEdit();
        m_log->clear();
        QVERIFY(card.setUserUniId(kUserB, true));
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, 20000));
        QVERIFY(VkTest::waitUntil([&] { return shownSign(&card) == sign; }, 10000));
        m_server->server()->setSilent(PTCL_MODIFY_CARD, false);
    }

    // A card asked for a person found nowhere shows that, not the person shown before; the
    // server's answer for the unknown id does not bring the previous person back either.
    void aPersonFoundNowhereReplacesThePrevious()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQShellHooks::instance().showPersonalCard(kUserB);
        CWQContactDetailInfoViewEx* card = CWQPersonalInfoDialog::instance()->cardView();
        QVERIFY(card->nameLabel()->text().startsWith(QStringLiteral("Anna")));
        QVERIFY(!card->deleteButton()->isHidden());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL));
        const QString nobody = QStringLiteral("99999@local.vokara");
        CWQShellHooks::instance().showPersonalCard(nobody);
        QVERIFY(CWQPersonalInfoDialog::instance()->isVisible());
        auto checkNobody = [&] {
            QVERIFY(card->showsNobody());
            QCOMPARE(card->userUniId(), nobody);
            QCOMPARE(card->nameLabel()->text(), QStringLiteral("未找到此人。"));
            QVERIFY(card->orgLabel()->text().isEmpty());
            QVERIFY(card->branchCaption()->isHidden());
            QVERIFY(card->positionLabel()->text().isEmpty());
            QCOMPARE(card->mobileField()->toPlainText(), QStringLiteral("-"));
            QCOMPARE(card->emailField()->toPlainText(), QStringLiteral("-"));
            QVERIFY(card->headButton()->resId().isEmpty());
            for (QPushButton* button : { card->sendButton(), card->addButton(), card->deleteButton(),
                     card->editButton(), card->saveButton(), card->cancelButton() })
                QVERIFY(button->isHidden());
            QCOMPARE(card->contactId(), quint64(0));
        };
        checkNobody();
        QVERIFY(VkTest::waitUntil(
            [&] { return m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL).size() >= 2; }, 20000));
        QApplication::processEvents();
        checkNobody();
        QApplication::processEvents();
        CWQPersonalInfoDialog::instance()->grab().save(
            outputFolder() + QStringLiteral("/contact_card_nobody.png"));
        // The next person found fills the card again.
        CWQShellHooks::instance().showPersonalCard(kUserB);
        QVERIFY(!card->showsNobody());
        QVERIFY(card->nameLabel()->text().startsWith(QStringLiteral("Anna")));
        // The name takes its own width, not the width the text before it needed.
        QLabel* name = card->nameLabel();
        QTRY_VERIFY_WITH_TIMEOUT(name->width() >= name->fontMetrics().horizontalAdvance(name->text()), 5000);
        QCOMPARE(name->maximumWidth(), QWIDGETSIZE_MAX);
        CWQPersonalInfoDialog::instance()->hide();
    }

    // Another person's card, closed and opened again, never offers or takes an edit.
    void onlyTheOwnCardIsEdited()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQShellHooks::instance().showPersonalCard(kUserB);
        CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
        CWQContactDetailInfoViewEx* card = dialog->cardView();
        QVERIFY(card->editButton()->isHidden());
        // Its close button stands off the card's top edge; a click: the dialog goes, the card
        // leaves any edit.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(card->closeButton()->mapTo(dialog, QPoint()).y() >= scaledPixels(10),
            qPrintable(QString::number(card->closeButton()->mapTo(dialog, QPoint()).y())));
        card->closeButton()->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(card->editButton()->isHidden());
        dialog->onCancel();
        QVERIFY(card->editButton()->isHidden());
        QSignalSpy sent(m_server->server(), &CWQLocalServer::requestReceived);
        card->editContact();
        QVERIFY(!card->isEditing());
        QVERIFY(card->saveButton()->isHidden());
        card->saveEdit();
        // A request that answers after anything the save could have sent.
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(kPlatA, kUserB);
        QVERIFY(VkTest::waitUntil(
            [&] {
                for (const QList<QVariant>& request : qAsConst(sent))
                    if (request.at(0).toUInt() == PTCL_GET_TARN_CARD_DETAIL)
                        return true;
                return false;
            },
            20000));
        for (const QList<QVariant>& request : qAsConst(sent))
            QVERIFY(request.at(0).toUInt() != PTCL_MODIFY_CARD);
        // The own card still edits.
        CWQShellHooks::instance().showPersonalCard(kUserA);
        QVERIFY(!card->editButton()->isHidden());
        card->editContact();
        QVERIFY(card->isEditing());
        card->cancelEdit();
        QVERIFY(!card->editButton()->isHidden());
        dialog->hide();
    }

    // The server's card arriving while the user edits the own card waits for the edit's end:
    // the typed text stays editable; cancelling shows what the server holds.
    void aCardReplyWaitsForTheEdit()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQShellHooks::instance().showPersonalCard(kUserA);
        CWQContactDetailInfoViewEx* card = CWQPersonalInfoDialog::instance()->cardView();
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL));
        QApplication::processEvents();
        card->editContact();
        card->body()->signEdit()->setPlainText(QStringLiteral("typed while the card comes"));
        // The summary changes on the server meanwhile (another of the user's devices).
        auto* org = CWQBuilder::instance()->module<CWQModuleReqOrg>();
        org->modifyCardSummary(kPlatA, QStringLiteral("Changed elsewhere"), QVariantList());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY).last().code, 0);
        m_log->clear();
        org->getTarnCardDetail(kPlatA, kUserA);
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL, 20000));
        QApplication::processEvents();
        QVERIFY(card->isEditing());
        QVERIFY(!card->body()->signEdit()->isReadOnly());
        QCOMPARE(card->body()->signEdit()->toPlainText(), QStringLiteral("typed while the card comes"));
        card->cancelEdit();
        QVERIFY(card->card()->summary.contains(QStringLiteral("Changed elsewhere")));
        QCOMPARE(card->body()->getSummary(), QStringLiteral("Changed elsewhere"));
        CWQPersonalInfoDialog::instance()->hide();
    }

    // A colleague who is not a contact and may receive private messages is offered "Send
    // message" on the card the organisation browser shows.
    void aColleagueCanBeMessaged()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        const QString colleague = QStringLiteral("10004@local.vokara");
        std::unique_ptr<CKLModelOrgMember> member(
            CKLOrganizaionDB::getOrgMemberByUserUniId(kPlatA, colleague));
        QVERIFY(member);
        QVERIFY(!std::unique_ptr<CWQModelContact>(CWQContactDB::getContactByUniId(kPlatA, colleague)));
        CWQContactDetailInfoViewEx card;
        card.setEmbeddedMode(false);
        QVERIFY(card.showCard(member.get(), CWQContactDetailInfoViewEx::OrgMember));
        QVERIFY(!card.sendButton()->isHidden());
        QVERIFY(!card.addButton()->isHidden());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL));
        QApplication::processEvents();
        QVERIFY(!card.sendButton()->isHidden());
        NotifySpy asked(&CWQNotifyCenter::notifyRefresh);
        card.sendButton()->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_SHOW_DIALOG_DETAIL);
        QCOMPARE(asked.first().at(4).toMap().value(QStringLiteral("dialogId")).toString(), colleague);
    }

    void miniCardFromAMessageCard()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQModelMicroCard person;
        person.userUniId = kUserB;
        person.name = QStringLiteral("Anna Becker");
        person.company = QStringLiteral("Vokara Local");
        person.branchPath = QStringLiteral("Vokara Local-Engineering");
        person.position = QStringLiteral("Designer");
        // The way a card link in a message reaches it.
        MsgViewServices::instance()->showContactCard(person);
        CWQContactMicroDetailInfoViewEx* mini = CWQContactMicroDetailInfoViewEx::instance();
        QVERIFY(mini->isVisible());
        QCOMPARE(mini->card().userUniId, kUserB);
        // The whole name: the label shortens only what does not fit its width.
        QCOMPARE(mini->nameLabel()->fullText(), QStringLiteral("Anna Becker"));
        mini->nameLabel()->grab();
        mini->nameLabel()->grab();
        QCOMPARE(mini->nameLabel()->text(), QStringLiteral("Anna Becker"));
        QCOMPARE(mini->branchLabel()->fullText(), QStringLiteral("Engineering"));
        // The demo users are each other's contacts.
        QVERIFY(mini->contactId() != 0);
        QVERIFY(mini->addButton()->isHidden());
        QVERIFY(!mini->deleteButton()->isHidden());
        QVERIFY(!mini->moreButton()->isHidden());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL));
        QApplication::processEvents();
        const QImage shot = mini->grab().toImage();
        shot.save(outputFolder() + QStringLiteral("/mini_card.png"));
        // A rim on every side: the shadow alone leaves the card edgeless on a light page.
        const QColor rim(0xc7, 0xcb, 0xd2);
        for (const QPoint& edge : { QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2),
                 QPoint(shot.width() / 2, 0), QPoint(shot.width() / 2, shot.height() - 1) })
            QCOMPARE(shot.pixelColor(edge), rim);
        mini->hide();
    }

    // Every delete of a contact asks first, the same question as the list: a "cancel" sends
    // nothing, an "OK" sends the delete.
    void deleteFromACardAsksFirst_data()
    {
        QTest::addColumn<bool>("miniCard");
        QTest::addColumn<bool>("accept");
        QTest::newRow("card, cancel") << false << false;
        QTest::newRow("card, OK") << false << true;
        QTest::newRow("mini card, cancel") << true << false;
        QTest::newRow("mini card, OK") << true << true;
    }

    void deleteFromACardAsksFirst()
    {
        QFETCH(bool, miniCard);
        QFETCH(bool, accept);
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        // The contacts as the server has them: an earlier row deleted one.
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 20000));
        std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(kPlatA, kUserB));
        QVERIFY(contact);
        CWQContactDetailInfoViewEx card;
        QPushButton* remove = nullptr;
        if (miniCard) {
            CWQModelMicroCard person;
            person.userUniId = kUserB;
            person.name = contact->name;
            MsgViewServices::instance()->showContactCard(person);
            remove = CWQContactMicroDetailInfoViewEx::instance()->deleteButton();
        } else {
            card.setEmbeddedMode(false);
            QVERIFY(card.setUserUniId(kUserB, true));
            card.show();
            remove = card.deleteButton();
        }
        QVERIFY(!remove->isHidden());
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        auto sent = [&](quint32 command) {
            for (const QList<QVariant>& request : qAsConst(requests))
                if (request.at(0).toUInt() == command)
                    return true;
            return false;
        };
        {
            ModalWatcher watcher;
            watcher.answer = accept ? 1 : 0;
            remove->click();
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.boxes.isEmpty(), 10000);
            QCOMPARE(watcher.boxes,
                QStringList { QStringLiteral("删除联系人%1？与其的会话和消息将保留。").arg(contact->name) });
        }
        if (accept) {
            QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_DELETE_CONTACT, 20000));
            QVERIFY(sent(PTCL_DELETE_CONTACT));
            QVERIFY(!std::unique_ptr<CWQModelContact>(CWQContactDB::getContactByUniId(kPlatA, kUserB)));
        } else {
            // One connection keeps the order: a request made after the answer arrives after
            // any delete the answer had sent.
            CWQBuilder::instance()->module<CWQModuleReqContact>()->queryContactList(kPlatA);
            QVERIFY(VkTest::waitUntil([&] { return sent(PTCL_QUERY_CONTACT_LIST); }, 20000));
            QVERIFY(!sent(PTCL_DELETE_CONTACT));
            QVERIFY(std::unique_ptr<CWQModelContact>(CWQContactDB::getContactByUniId(kPlatA, kUserB)));
        }
        if (miniCard)
            CWQContactMicroDetailInfoViewEx::instance()->hide();
    }

    void invitationByMobileIsAnsweredAndAccepted()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatA);
        // The demo users start as contacts: the first drops the other from the card.
        CWQContactDetailInfoViewEx card;
        card.setEmbeddedMode(false);
        QVERIFY(card.setUserUniId(kUserB, true));
        QVERIFY(!card.deleteButton()->isHidden());
        const quint64 oldContactId = card.contactId();
        QVERIFY(oldContactId != 0);
        {
            ModalWatcher watcher;
            card.deleteButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(watcher.boxes.size(), 1, 10000);
        }
        QVERIFY(VkTest::waitUntil([&] { return !card.addButton()->isHidden(); }, 20000));
        QVERIFY(card.deleteButton()->isHidden());
        // The deleted contact's id is gone: a second delete sends nothing.
        QCOMPARE(card.contactId(), quint64(0));
        QVERIFY(VkTest::waitUntil(
            [&] {
                return !std::unique_ptr<CWQModelContact>(CWQContactDB::getContactByUniId(kPlatA, kUserB));
            },
            10000));
        {
            ModalWatcher watcher;
            CWQAddNewContactDialog add;
            add.show();
            QTest::keyClicks(add.nameEdit(), QStringLiteral("  Anna  "));
            QTest::keyClicks(add.phoneEdit(), QStringLiteral("1390013900"));
            add.okButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!watcher.boxes.isEmpty(), 10000);
            QCOMPARE(watcher.boxes, QStringList { QStringLiteral("请输入有效的手机号和姓名") });
            QVERIFY(add.isVisible());
            QTest::keyClicks(add.phoneEdit(), QStringLiteral("0"));
            add.okButton()->click();
            QVERIFY(!add.isVisible());
        }
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER).size(), 1);
        QCOMPARE(m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER).first().code, 0);

        // The inviter's own list shows the invitation; deleting it asks first, and a "no" sends nothing.
        {
            CWQNewContactTableviewEx sent;
            sent.resize(scaledPixels(540), scaledPixels(300));
            sent.reloadInvitations();
            sent.show();
            QCOMPARE(sent.model()->rowCount(), 1);
            CWQNewContactItem* mine = nullptr;
            QVERIFY(VkTest::waitUntil([&] { return (mine = rowWidget(sent)) != nullptr; }, 10000));
            QVERIFY(!mine->addAgainButton()->isHidden());
            QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20),
                sent.viewport()->mapToGlobal(QPoint(20, 20)), Qt::RightButton, Qt::RightButton,
                Qt::NoModifier);
            QApplication::sendEvent(sent.viewport(), &press);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()), 10000);
            QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            menu->actions().first()->trigger();
            if (menu)
                menu->close();
            CWQMessageBoxDialog* box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (box = sent.findChild<CWQMessageBoxDialog*>()) && box->isVisible(), 10000);
            QCOMPARE(box->messageLabel()->text(), QStringLiteral("确定删除这条邀请吗？"));
            QVERIFY(sent.pendingDeleteId() != 0);
            box->reject();
            // Requests arrive in the order sent: a delete sent on the "no" comes before this one.
            CWQBuilder::instance()->module<CWQModuleReqContact>()->queryContactInvitationList(kPlatA);
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(requests.cbegin(), requests.cend(),
                                         [](const QList<QVariant>& r) { return r.at(0).toUInt() == 2126; }),
                10000);
            for (const QList<QVariant>& request : qAsConst(requests))
                QVERIFY(request.at(0).toUInt() != 2127);
            QCOMPARE(sent.model()->rowCount(), 1);
        }

        // The other user is told: the list arrives with one unread invitation.
        QVERIFY(VkTest::waitUntil(
            [&] {
                for (const NotifyLog::Entry& e : m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST))
                    if (e.map.value(QStringLiteral("uReadCount")).toInt() >= 1)
                        return true;
                return false;
            },
            20000));
        current(kPlatB);
        CWQNewContactTableviewEx list;
        list.resize(scaledPixels(540), scaledPixels(500));
        list.reloadInvitations();
        list.show();
        QCOMPARE(list.model()->rowCount(), 1);
        QVERIFY(list.emptyLabel()->isHidden());
        CWQNewContactItem* row = nullptr;
        QVERIFY(VkTest::waitUntil([&] { return (row = rowWidget(list)) != nullptr; }, 10000));
        QVERIFY(row->titleLabel()->text().contains(QStringLiteral("王伟")));
        QVERIFY(!row->acceptButton()->isHidden());

        ModalWatcher watcher;
        watcher.replyText = QStringLiteral("Hello, [Wang] \"Wei\"");
        row->onReply();
        QVERIFY(waitFor(kPlatB, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_REPLY, 20000));
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_REPLY).last().code, 0);
        QVERIFY(VkTest::waitUntil(
            [&] {
                CWQNewContactItem* shown = rowWidget(list);
                return shown && shown->textView()->toPlainText() == QStringLiteral("Hello, [Wang] \"Wei\"");
            },
            20000));
        QApplication::processEvents();
        list.grab().save(outputFolder() + QStringLiteral("/invitation_list.png"));

        rowWidget(list)->onAceept();
        QVERIFY(waitFor(kPlatB, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT, 20000));
        QCOMPARE(m_log->of(kPlatB, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT).last().code, 0);
        QVERIFY(VkTest::waitUntil([&] { return list.model()->rowCount() == 0; }, 10000));
        QVERIFY(!list.emptyLabel()->isHidden());
        QVERIFY(VkTest::waitUntil(
            [&] {
                std::unique_ptr<CWQModelContact> a(CWQContactDB::getContactByUniId(kPlatA, kUserB));
                std::unique_ptr<CWQModelContact> b(CWQContactDB::getContactByUniId(kPlatB, kUserA));
                return a && b;
            },
            20000));
        QVERIFY(watcher.boxes.isEmpty());
    }

    void invitationSentNoticeClosesItself()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        QElapsedTimer clock;
        clock.start();
        CWQShellHooks::instance().runSendInviteDialog();
        QPointer<CWQSendInviteDialog> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CWQSendInviteDialog*>(window); dialog && dialog->isVisible())
                shown = dialog;
        QVERIFY(shown);
        QVERIFY(shown->isModal());
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), CWQSendInviteDialog::kCloseAfterMs + 5000);
        QVERIFY(clock.elapsed() >= CWQSendInviteDialog::kCloseAfterMs - 100);
        CWQSendInviteDialog notice;
        notice.show();
        NotifySpy asked(&CWQNotifyCenter::notifyRefresh);
        notice.linkButton()->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_SHOW_INVITE_DETAIL);
        QVERIFY(notice.isVisible());
    }

    // The main window as the program makes it: a contacts tab made after the invitation came
    // shows its count, and the invitation-sent notice's link opens the invitation list.
    void mainWindowShowsTheInvitations()
    {
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatB);
        auto window = std::make_unique<CWQMainTabWindow>();
        window->resize(scaledPixels(900), scaledPixels(600));
        window->show();
        auto* chatTab = qobject_cast<CWQChatlistTab*>(window->chatlistTab());
        QVERIFY(chatTab);
        // The first user drops the other and invites them again by mobile.
        auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
        std::unique_ptr<CWQModelContact> b(CWQContactDB::getContactByUniId(kPlatA, kUserB));
        QVERIFY(b);
        contacts->deleteContact(kPlatA, b->id);
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_DELETE_CONTACT, 20000));
        contacts->inviteContactByMobile(
            kPlatA, QStringLiteral("13900139000"), QStringLiteral("Anna"), QString());
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, 20000));
        QVERIFY(VkTest::waitUntil([&] { return chatTab->unreadInvitationCount() >= 1; }, 20000));
        const int unread = chatTab->unreadInvitationCount();

        window->on_tabbtnOrg_clicked();
        auto* tab = qobject_cast<CWQContactFormViewEx*>(window->contactsTab());
        QVERIFY(tab);
        tab->onContactSelected();
        QCOMPARE(tab->contactListView()->listDelegate()->newContactCount, unread);
        QVERIFY(!tab->invitationList() || tab->invitationList()->isHidden());

        window->on_tabbtnChat_clicked();
        CWQSendInviteDialog notice;
        notice.show();
        notice.linkButton()->click();
        QCOMPARE(window->ui->stackedWidget->currentWidget(), tab);
        QVERIFY(window->ui->tabbtnOrg->isChecked());
        QVERIFY(tab->invitationList() && tab->invitationList()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(tab->invitationList()->model()->rowCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tab->contactListView()->listDelegate()->newContactCount, 0, 20000);
        QApplication::processEvents();
        window->grab().save(outputFolder() + QStringLiteral("/main_window_invitations.png"));
        window.reset();
    }

    // An invitation that arrives while the invitation list is open is seen there: neither the
    // 新的联系人 row nor the Org tab counts it. One answered while the list is closed (from the
    // card, another road) is counted no more either.
    void invitationBadgesFollowTheAnswer_data()
    {
        QTest::addColumn<bool>("listOpen");
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted on the open list") << true << true;
        QTest::newRow("refused on the open list") << true << false;
        QTest::newRow("accepted with the list closed") << false << true;
        QTest::newRow("refused with the list closed") << false << false;
    }

    void invitationBadgesFollowTheAnswer()
    {
        QFETCH(bool, listOpen);
        QFETCH(bool, accept);
        QVERIFY(signIn(kPlatA));
        QVERIFY(signIn(kPlatB));
        current(kPlatB);
        auto window = std::make_unique<CWQMainTabWindow>();
        window->resize(scaledPixels(900), scaledPixels(600));
        window->show();
        auto* chatTab = qobject_cast<CWQChatlistTab*>(window->chatlistTab());
        QVERIFY(chatTab);
        window->on_tabbtnOrg_clicked();
        auto* tab = qobject_cast<CWQContactFormViewEx*>(window->contactsTab());
        QVERIFY(tab);
        if (listOpen) {
            CWQSendInviteDialog notice;
            notice.show();
            notice.linkButton()->click();
            QVERIFY(tab->invitationList() && tab->invitationList()->isVisible());
        } else {
            tab->onContactSelected();
        }
        const auto badges = [&] {
            return QPair<int, int>(
                tab->contactListView()->listDelegate()->newContactCount, chatTab->unreadInvitationCount());
        };

        auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
        std::unique_ptr<CWQModelContact> b(CWQContactDB::getContactByUniId(kPlatA, kUserB));
        QVERIFY(b);
        contacts->deleteContact(kPlatA, b->id);
        QVERIFY(waitFor(kPlatA, WQNR::NOTIFY_REFRESH_DELETE_CONTACT, 20000));
        contacts->inviteContactByMobile(
            kPlatA, QStringLiteral("13900139000"), QStringLiteral("Anna"), QString());
        quint64 invitationId = 0;
        QVERIFY(VkTest::waitUntil(
            [&] {
                const QList<CWQModelContactInvitation*> pending = CWQContactDB::getPendingInvitations(kPlatB);
                invitationId = pending.isEmpty() ? 0 : pending.first()->id;
                qDeleteAll(pending);
                return invitationId != 0;
            },
            20000));
        if (listOpen) {
            QTRY_COMPARE_WITH_TIMEOUT(tab->invitationList()->model()->rowCount(), 1, 20000);
            QCOMPARE(badges(), qMakePair(0, 0));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(badges(), qMakePair(1, 1), 20000);
        }

        m_log->clear();
        if (accept)
            contacts->acceptContactInvitation(kPlatB, invitationId);
        else
            contacts->deleteContactInvitation(kPlatB, invitationId);
        QVERIFY(waitFor(kPlatB,
            accept ? WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT : WQNR::NOTIFY_REFRESH_INVITE_CONTACT_DELETE,
            20000));
        QTRY_COMPARE_WITH_TIMEOUT(badges(), qMakePair(0, 0), 20000);
        window.reset();
    }

    void subscriptionCardAsksToSubscribe()
    {
        QVERIFY(signIn(kPlatA));
        current(kPlatA);
        CWQContactShowCardInfo panel;
        panel.dingyue(QString(), QString(), true, QStringLiteral("pa-news"));
        QCOMPARE(panel.description()->toPlainText(), QStringLiteral("暂无简介"));
        QVERIFY(!panel.subscribeButton()->isHidden());
        QSignalSpy sent(m_server->server(), &CWQLocalServer::requestReceived);
        panel.subscribeButton()->click();
        QVERIFY(waitFor(kPlatA, WQNR::MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION, 20000));
        QCOMPARE(m_log->of(kPlatA, WQNR::MOTIFY_REFRESH_MODIFY_SUBSCRIPTION_RELATION).last().code, 0);
        bool asked = false;
        for (const QList<QVariant>& request : qAsConst(sent))
            if (request.at(0).toUInt() == 20102) {
                const QVariantMap body = request.at(2).toMap();
                asked = body.value(QStringLiteral("spokespersonLoginName")).toString()
                        == QStringLiteral("pa-news")
                    && body.value(QStringLiteral("operation")).toInt() == 0;
            }
        QVERIFY(asked);
        panel.dingyue(
            QStringLiteral("res_1"), QStringLiteral("News of the day"), false, QStringLiteral("pa-news"));
        QVERIFY(panel.subscribeButton()->isHidden());
        QCOMPARE(panel.description()->toPlainText(), QStringLiteral("News of the day"));
    }

private:
    // The user's head as the server's directory keeps it.
    QString serverHead() const
    {
        return m_server->server()->directory().memberByUserUniId(kUserA)->photoResId;
    }
    // A head picture of one colour, chosen in the card's crop dialog.
    bool chooseHead(CWQContactDetailInfoViewEx& card, const QString& fileName, Qt::GlobalColor colour)
    {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_state->filePath(fileName);
        return image.save(path, "PNG")
            && QMetaObject::invokeMethod(&card, "onPhotoEditted", Q_ARG(QString, path));
    }
    void current(quint64 uPlatId) { CWQBuilder::instance()->switchLoginedServer(uPlatId); }
    // The first user's own card on its own, with the server's answer to it in.
    bool showOwnCard(CWQContactDetailInfoViewEx& card)
    {
        card.setEmbeddedMode(false);
        return card.setUserUniId(kUserA, false) && waitFor(kPlatA, WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL);
    }

    bool waitFor(quint64 uPlatId, int type, int timeoutMs = 10000)
    {
        return VkTest::waitUntil([&] { return !m_log->of(uPlatId, type).isEmpty(); }, timeoutMs);
    }

    static CWQNewContactItem* rowWidget(CWQNewContactTableviewEx& list)
    {
        if (list.model()->rowCount() == 0)
            return nullptr;
        list.viewport()->update();
        return qobject_cast<CWQNewContactItem*>(list.indexWidget(list.model()->index(0, 0)));
    }

    // The card windows close before the platforms they show end.
    static void closeCards()
    {
        QPointer<QWidget> card
            = CWQPersonalInfoDialog::exists() ? CWQPersonalInfoDialog::instance() : nullptr;
        CWQAccountWindows::retireAll();
        CWQShellHooks::instance().deleteContactHoverCard();
        QTRY_VERIFY(card.isNull());
    }

    PickingServices m_pick;
    QTranslator m_translator;
};

VK_TEST_MAIN(TestCardsEndToEnd)
#include "tst_cards_e2e.moc"
