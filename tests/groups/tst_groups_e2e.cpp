// The group windows as the program installs them, against the local server with the two
// demo users signed in side by side (and a third, packet-level client): the member picker
// creates groups and adds members, the group page's header follows member changes, the
// settings dialog renames the group for everybody, and the group's files and pictures.
#include "GroupsE2eRig.h"

#include "contacts/CWQColTableModel.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQShownPictures.h"
#include "documents/CWQDocumentFileWidget.h"
#include "documents/CWQDocumentResources.h"
#include "documents/CWQPictureShowDialog.h"
#include "groups/CWQAddGroupConfirmDialog.h"
#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupChatTopInfo.h"
#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupImageDialog.h"
#include "groups/CWQGroupManagementDialog.h"
#include "groups/CWQGroupMediaPager.h"
#include "groups/CWQGroupMemberDialog.h"
#include "groups/CWQGroupNoticeDialog.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQGroupsSubsystem.h"
#include "shell/CWQStartup.h"

#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatGroupHooks.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQCommon.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/AudioPackets.h"
#include "protocol/packets/GroupPackets.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelAudioCon.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQTableModel.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "support/LocalServerFixture.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalGroups.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <tuple>

using namespace GroupsTest;

namespace {
// The program's resource road, noting what the card asks to open.
struct OpenRecorder : CWQDocumentResources {
    QStringList opened;
    int openResFile(quint64 uPlatId, const QString& resId) override
    {
        opened << resId;
        return CWQDocumentResources::openResFile(uPlatId, resId);
    }
};

} // namespace

class TestGroupsEndToEnd : public QObject, public GroupsE2eRig {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void theProgramInstallsTheGroupPage()
    {
        CWQModelChatItem row = groupRow(kGroup);
        const auto& create = CWQChatGroupHooks::instance().createGroupChat;
        QVERIFY(create);
        std::unique_ptr<CWQBaseChat> page(create(&row));
        QVERIFY(qobject_cast<CWQGroupChat*>(page.get()));
        QVERIFY(CWQChatGroupHooks::instance().openInviteConfirm);
        QVERIFY(CWQChatGroupHooks::instance().openMemberPicker);
    }

    // The one-to-one chat's add-person flow: the partner is kept, one colleague is added,
    // and the group the picker creates holds all three; the other member's store has it too.
    void pickerCreatesAGroupWithThePartnerKept()
    {
        CWQChatGroupHooks::instance().openMemberPicker(1, { kUserB }, {});
        CWQConvGroupCreateDialog* picker = CWQGroupWindows::memberPicker();
        QVERIFY(picker);
        QCOMPARE(picker->mode(), 1);
        QCOMPARE(picker->chosenModel()->rowCount(), 1);
        QVERIFY(picker->chosenModel()
                    ->index(0, 0)
                    .data()
                    .toMap()
                    .value(QStringLiteral("alreadyExisting"))
                    .toBool());
        QTRY_VERIFY_WITH_TIMEOUT(picker->orgModel()->rowCount() > 1, kWait);
        GroupsTest::screenshot(picker, QStringLiteral("member_picker"));
        // Tick the first member of the shown department who is neither user.
        int row = -1;
        for (int i = 1; i < picker->orgModel()->rowCount() && row < 0; ++i) {
            const QVariantMap map = picker->orgModel()->index(i, 0).data().toMap();
            if (map.value(QStringLiteral("memberID")).toULongLong() != 0)
                row = i;
        }
        QVERIFY(row > 0);
        picker->on_tvOrganizationSelect_clicked(picker->orgModel()->index(row, 0));
        QTRY_VERIFY_WITH_TIMEOUT(picker->confirmButton()->isEnabled(), kWait);
        QVERIFY(picker->countLabel()->text().endsWith(QStringLiteral("2")));
        const QString chosen
            = picker->chosenModel()->index(1, 0).data().toMap().value(QStringLiteral("userUniId")).toString();
        QPointer<CWQConvGroupCreateDialog> alive(picker);
        picker->nameEdit()->setText(QStringLiteral("Trio"));
        picker->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, kWait);
        const QList<NotifyLog::Entry> created = m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().code, 0);
        const QString dialogId = created.first().map.value(QStringLiteral("dialogId")).toString();
        const QStringList members = memberIds(kPlatA, dialogId);
        QVERIFY2(members.contains(kUserA) && members.contains(kUserB) && members.contains(chosen),
            qPrintable(members.join(',')));
        QTRY_VERIFY_WITH_TIMEOUT(storedGroup(kPlatB, dialogId) != nullptr, kWait);
    }

    // Adding to a group closes the picker only on the answer for that group; the group page
    // of the other member counts the new member after the push.
    void addingMembersUpdatesTheOtherMembersPage()
    {
        const int before = memberIds(kPlatB, kGroup).size();
        QVERIFY(before > 0);
        m_services.platId = kPlatB;
        m_services.self = kUserB;
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(900, 500);
        page.updateGroupInfo(nullptr);
        QCOMPARE(page.memberCount(), before);
        m_services.platId = kPlatA;
        m_services.self = kUserA;

        QVERIFY(CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickAddToGroup, {}, kGroup, {}, before));
        CWQConvGroupCreateDialog* picker = CWQGroupWindows::memberPicker();
        QCOMPARE(picker->existingCount, before);
        // The people the count names stand in the list, as present (no remove button).
        QCOMPARE(picker->chosenModel()->rowCount(), before);
        for (int i = 0; i < before; ++i) {
            const QVariantMap present = picker->chosenModel()->index(i, 0).data().toMap();
            QVERIFY(present.value(QStringLiteral("alreadyExisting")).toBool());
            QVERIFY(
                memberIds(kPlatA, kGroup).contains(present.value(QStringLiteral("userUniId")).toString()));
        }
        // 李娜 (10003) is not in the group; the server's search finds her.
        picker->onMemberSearch(QStringLiteral("李娜"));
        QTRY_VERIFY_WITH_TIMEOUT(picker->orgModel()->rowCount() == 1
                && picker->orgModel()
                        ->index(0, 0)
                        .data()
                        .toMap()
                        .value(QStringLiteral("memberID"))
                        .toULongLong()
                    != 0,
            kWait);
        picker->on_tvOrganizationSelect_clicked(picker->orgModel()->index(0, 0));
        QCOMPARE(picker->chosenModel()
                     ->index(before, 0)
                     .data()
                     .toMap()
                     .value(QStringLiteral("userUniId"))
                     .toString(),
            QStringLiteral("10003@local.vokara"));
        QVERIFY(picker->countLabel()->text().endsWith(QString::number(before + 1)));
        QTRY_VERIFY_WITH_TIMEOUT(picker->confirmButton()->isEnabled(), kWait);
        // Another group's member change is not this picker's answer.
        CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER, 0,
            QString(), { { QStringLiteral("dialogId"), QStringLiteral("Qun-102@local.vokara") } });
        QPointer<CWQConvGroupCreateDialog> alive(picker);
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        picker->confirmButton()->click();
        QVERIFY(alive);
        QTRY_VERIFY_WITH_TIMEOUT(!alive, kWait);
        // Only the person added is asked for; the members present are not sent again.
        QStringList asked;
        for (const QList<QVariant>& request : qAsConst(requests))
            if (request.at(0).toUInt() == PTCL_CONVGROUP_ADD_MEMBER)
                asked += request.at(2).toMap().value(QStringLiteral("userUniIdList")).toStringList();
        QCOMPARE(asked, QStringList { QStringLiteral("10003@local.vokara") });
        QTRY_COMPARE_WITH_TIMEOUT(memberIds(kPlatB, kGroup).size(), before + 1, kWait);
        m_services.platId = kPlatB;
        m_services.self = kUserB;
        QTRY_COMPARE_WITH_TIMEOUT(page.memberCount(), before + 1, kWait);
        QVERIFY(page.header()->countLabel()->text().contains(QString::number(before + 1)));
        // The header keeps the group's name through the refresh.
        QCOMPARE(page.header()->nameLabel()->fullText(), QStringLiteral("研发群 R&D team"));
        QVERIFY(page.header()->nameLabel()->width() > 0);
    }

    // The page's tools: a multi-send conversation keeps three, one tool dialog at a time, the
    // creator tip asks once however often the page refreshed, and a conference request that
    // is never answered frees its button again.
    void pageToolsTipAndConferenceTimeout()
    {
        CWQModelChatItem multi = groupRow(kGroup);
        multi.dialogType = 1;
        {
            CWQGroupChat page(&multi);
            for (const char* hidden :
                { "btnGroupInfoSilent", "btnGroupInfoNotice", "btnGroupInfoPicture", "btnGroupInfoDocument" })
                QVERIFY(page.button(hidden)->isHidden());
            QVERIFY(!page.button("btnGroupInfoSettings")->isHidden());
        }
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(900, 500);
        page.show();
        page.on_btnGroupInfoPartner_clicked();
        QPointer<QWidget> members(page.toolDialog(CWQGroupChat::Members));
        page.on_btnGroupInfoPartner_clicked();
        QCOMPARE(page.toolDialog(CWQGroupChat::Members), members.data());
        page.on_btnGroupInfoNotice_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!members, kWait);
        QVERIFY(page.toolDialog(CWQGroupChat::Notice));
        QCOMPARE(page.currentKind(), int(CWQGroupChat::Notice));

        std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfoOnly(kPlatA, kGroup));
        group->creatorStatus = 1;
        group->creatorName = QStringLiteral("Old boss");
        CKLConvGroupDB::updateConvGroup(kPlatA, group.get());
        for (int i = 0; i < 3; ++i)
            page.updateGroupInfo(nullptr);
        QVERIFY(page.detailView()->view()->tipLabel()->text().contains(QStringLiteral("Old boss")));
        m_services.boxes.clear();
        m_services.answers = { 0 };
        emit page.detailView()->signalShowTopToolTip(QStringLiteral("group"));
        emit page.detailView()->signalShowTopToolTip(QStringLiteral("other"));
        QCOMPARE(m_services.boxes.size(), 1);

        m_server->server()->setSilent(PTCL_CREATE_AUDIO_CON, true);
        page.setConferenceReplyTimeout(300);
        page.button("btnGroupInfoTeleConference")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_services.unanswered, 0, kWait);
        QVERIFY(!page.button("btnGroupInfoTeleConference")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(page.button("btnGroupInfoTeleConference")->isEnabled(), kWait);
        QVERIFY(!CWQGroupWindows::audioConManager());
    }

    // The creator's member dialog: the own row first as "me" and not removable; a removed
    // member's row goes when the server's notice comes, the selection kept on the others.
    void memberDialogRemovesOnTheServersWord()
    {
        CWQGroupMemberDialog dialog(kGroup);
        const int rows = dialog.memberModel()->rowCount();
        QCOMPARE(rows, memberIds(kPlatA, kGroup).size());
        const QVariantMap first = dialog.proxy()->index(0, 0).data().toMap();
        QCOMPARE(first.value(QStringLiteral("userUniId")).toString(), kUserA);
        QCOMPARE(first.value(QStringLiteral("sequence")).toInt(), int(WQ::GROUPMEMBER_ME));
        dialog.table()->selectRow(0);
        QVERIFY(!dialog.deleteButton()->isEnabled());
        int annaRow = -1;
        for (int i = 0; i < rows; ++i)
            if (dialog.proxy()->index(i, 0).data().toMap().value(QStringLiteral("userUniId")).toString()
                == kUserB)
                annaRow = i;
        QVERIFY(annaRow > 0);
        // Everybody's department is shown, from what the server says of the member.
        QCOMPARE(dialog.proxy()->index(0, 3).data().toString(), QStringLiteral("研发部 R&D"));
        QCOMPARE(dialog.proxy()->index(annaRow, 3).data().toString(), QStringLiteral("Sales 销售部"));
        dialog.table()->selectRow(annaRow);
        QVERIFY(dialog.deleteButton()->isEnabled());
        dialog.deleteButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.memberModel()->rowCount(), rows - 1, kWait);
        QCOMPARE(dialog.findMemberRow(kUserB), -1);
        QTRY_VERIFY_WITH_TIMEOUT(!memberIds(kPlatA, kGroup).contains(kUserB), kWait);
    }

    // The group's activities come from the server with their promoter from the store.
    void activitiesListTheGroupsVote()
    {
        CWQGroupNoticeDialog dialog(kGroup);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.model()->rowCount(), 1, kWait);
        QCOMPARE(dialog.model()->index(0, 1).data().toString(), QStringLiteral("Where shall we go?"));
        QCOMPARE(dialog.model()->index(0, 2).data().toString(), QStringLiteral("王伟"));
        QCOMPARE(dialog.recordDomain(), QStringLiteral("@local.vokara"));
        CWQGroupNoticeDialog bare(QStringLiteral("Qun-101"));
        QCOMPARE(bare.recordDomain(), QStringLiteral("@local.vokara"));
    }

    // A rename in the settings dialog (its field takes the keyboard) reaches the other member,
    // and the open page's header shows the new name whole where the page has the room; leaving
    // is asked first.
    void settingsRenameTheGroupForEverybody()
    {
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(760, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* dialog = new CWQGroupManagementDialog(kGroup);
        QPointer<CWQGroupManagementDialog> alive(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->onBtnEditGroupName();
        // The field is ready for typing.
        QCOMPARE(dialog->focusWidget(), dialog->nameEdit());
        dialog->nameEdit()->setText(QStringLiteral("  R&D renamed  "));
        dialog->onBtnSaveGroupInfo();
        QCOMPARE(dialog->nameLabel()->fullText(), QStringLiteral("R&D renamed"));
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->name, QStringLiteral("R&D renamed"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            page.header()->nameLabel()->fullText(), QStringLiteral("R&D renamed"), kWait);
        QTRY_COMPARE(page.header()->nameLabel()->text(), QStringLiteral("R&D renamed"));
        // The header ends before the tools begin; the tools stand on the title's line.
        const QWidget* firstTool = page.button("btnGroupInfoTeleConference");
        const int titleLine
            = page.header()->nameLabel()->mapTo(&page, page.header()->nameLabel()->rect().center()).y();
        QVERIFY2(qAbs(firstTool->mapTo(&page, firstTool->rect().center()).y() - titleLine) <= 2,
            qPrintable(QStringLiteral("tools at %1, the title at %2")
                           .arg(firstTool->mapTo(&page, firstTool->rect().center()).y())
                           .arg(titleLine)));
        QVERIFY(page.header()->mapTo(&page, QPoint(page.header()->width(), 0)).x()
            <= firstTool->mapTo(&page, QPoint()).x());
        m_services.answers = { 0 };
        dialog->deleteButton()->click();
        QCOMPARE(m_services.boxes.last().withCancel, true);
        QVERIFY(alive);
        QVERIFY(memberIds(kPlatA, kGroup).contains(kUserA));
        delete dialog;
    }

    // The creator gives the group a picture and an introduction in the settings dialog: the
    // other member's client takes both, the creator's own group sync keeps them, and the
    // server still has them after a restart.
    void aNewPictureAndIntroductionReachTheOtherMember()
    {
        auto* dialog = new CWQGroupManagementDialog(kGroup);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        const QString intro = QStringLiteral("研发的群 The R&D people");
        dialog->onBtnEditGroupInfo();
        dialog->introEdit()->setPlainText(intro);
        dialog->onBtnSaveGroupInfo();
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->introduction, intro, kWait);

        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("group-head.png"));
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture, "PNG"));
        dialog->onPhotoEditted(picture);
        QString head;
        QVERIFY(VkTest::waitUntil(
            [&] {
                head = storedGroup(kPlatB, kGroup)->photoResId;
                return !head.isEmpty();
            },
            kWait));
        QVERIFY(m_server->server()->resources().files().hasResource(head));
        QCOMPARE(storedGroup(kPlatB, kGroup)->introduction, intro);
        delete dialog;

        // The creator's next group sync brings the group back as the server keeps it.
        m_log->clear();
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->sync(kPlatA, CWQModuleReqBase::SyncGroups);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_log->of(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL).isEmpty(); }, kWait));
        QCOMPARE(storedGroup(kPlatA, kGroup)->photoResId, head);
        QCOMPARE(storedGroup(kPlatA, kGroup)->introduction, intro);

        QVERIFY(m_server->recreate());
        CWQLocalServer* server = m_server->server();
        const CWQLocalGroups::Group* kept = server->groups().group(101);
        QVERIFY(kept);
        const QVariantMap record = server->groups().groupMap(*kept, server->directory(), server->domain());
        QCOMPARE(record.value(QStringLiteral("photoResId")).toString(), head);
        QCOMPARE(record.value(QStringLiteral("introduction")).toString(), intro);
    }

    // A group picture another member sets (9105), hostile or merely large, as the other member
    // sees it: in the conversation row and the group's settings dialog, decoded at the box it
    // is drawn in off the window thread, or the default head when it is refused.
    void aGroupPictureFromOutsideIsKeptAtTheSizeItIsDrawn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shows");
        QTest::newRow("real 6000 x 6000 PNG") << PictureBombs::png(6000, 6000) << true;
        QTest::newRow("PNG naming 50000 x 50000") << PictureBombs::png(50000, 50000) << false;
    }

    void aGroupPictureFromOutsideIsKeptAtTheSizeItIsDrawn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shows);
        // Uploaded under the id of its head size, so no server makes a smaller copy of it.
        const QString picture = QStringLiteral("group-picture-%1_96").arg(shows ? "honest" : "bomb");
        m_server->server()->resources().files().putResource(
            picture, bytes, QStringLiteral("group.png"), QStringLiteral("image/png"));
        std::unique_ptr<CKLModelConvGroup> group = storedGroup(kPlatA, kGroup);
        QVERIFY(group);
        group->photoResId = picture;
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->updateConvgroupNew(kPlatA, group->toMap());
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->photoResId, picture, kWait);

        m_services.platId = kPlatB;
        CWQBuilder::instance()->switchLoginedServer(kPlatB);
        CWQShownPictures* pictures = CWQShownPictures::instance();
        QSet<QString> answered;
        QObject context;
        connect(pictures, &CWQShownPictures::shown, &context,
            [&answered](const QString& source) { answered << source; });
        // The conversation row asks at each paint.
        QTRY_VERIFY_WITH_TIMEOUT((pictures->head(kPlatB, picture), answered.contains(picture)), kWait);
        const QPixmap row = pictures->head(kPlatB, picture);
        QCOMPARE(!row.isNull(), shows);
        const QSize box = CWQShownPictures::headBox();
        QVERIFY(row.width() <= box.width() && row.height() <= box.height());

        CWQGroupManagementDialog dialog(kGroup);
        dialog.show();
        CWQButtonResImage* head = dialog.headButton();
        QTRY_VERIFY_WITH_TIMEOUT(head->resId().startsWith(CWQCommon::removeResIdSuffix(picture)), kWait);
        const QSize drawn = head->size() * head->devicePixelRatioF();
        if (shows) {
            QTRY_COMPARE_WITH_TIMEOUT(
                (head->update(), head->grab().toImage().pixelColor(head->width() / 2, head->height() / 2)),
                QColor(Qt::black), kWait);
            QVERIFY2(head->m_pixmap.width() <= drawn.width() && head->m_pixmap.height() <= drawn.height(),
                qPrintable(QStringLiteral("%1x%2").arg(head->m_pixmap.width()).arg(head->m_pixmap.height())));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((head->update(), pictures->isRefused(head->localPath(), drawn)), kWait);
            QVERIFY(head->grab().toImage().pixelColor(head->width() / 2, head->height() / 2)
                != QColor(Qt::black));
        }
        GroupsTest::screenshot(&dialog, QStringLiteral("group_settings_picture_from_outside"));
        m_services.platId = kPlatA;
        CWQBuilder::instance()->switchLoginedServer(kPlatA);
    }

    // A name with markup and invisible characters, given in the settings dialog, reaches the
    // other member as it was typed and shows in one form in the dialog and the page header:
    // its markup as typed, nothing invisible.
    void aGroupNameShowsInOneFormEverywhere()
    {
        const QString typed = QString::fromUtf8("RD <b>&amp;\u200b @name@\u202e");
        const QString shown = QStringLiteral("RD <b>&amp; @name@");
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(760, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CWQGroupManagementDialog dialog(kGroup);
        dialog.show();
        dialog.onBtnEditGroupName();
        dialog.nameEdit()->setText(typed);
        dialog.onBtnSaveGroupInfo();
        QCOMPARE(dialog.nameLabel()->fullText(), shown);
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->name, typed, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(page.header()->nameLabel()->fullText(), shown, kWait);
        QCOMPARE(page.header()->nameLabel()->textFormat(), Qt::PlainText);
        // Opened again, the dialog shows the stored name in the same form, and edits it as it is.
        CWQGroupManagementDialog again(kGroup);
        again.show();
        QTRY_COMPARE_WITH_TIMEOUT(again.nameLabel()->fullText(), shown, kWait);
        QCOMPARE(again.nameEdit()->text(), typed);
    }

    // A name longer than the name edit takes, given by another client: a save that changes only
    // the introduction keeps it whole everywhere, and a save that changes nothing sends nothing.
    void aSaveSendsOnlyWhatChanged()
    {
        const QString longName = QStringLiteral("研发部 R&D, with the friends from the other floors");
        QVERIFY(longName.size() > 30);
        std::unique_ptr<CKLModelConvGroup> renamed = storedGroup(kPlatA, kGroup);
        QVERIFY(renamed);
        renamed->name = longName;
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->updateConvgroupNew(kPlatA, renamed->toMap());
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatA, kGroup)->name, longName, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->name, longName, kWait);
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        const auto updates = [&] {
            return std::count_if(requests.cbegin(), requests.cend(), [](const QList<QVariant>& request) {
                return request.at(0).toUInt() == PTCL_CONVGROUP_UPDATE;
            });
        };
        CWQGroupManagementDialog dialog(kGroup);
        dialog.show();
        dialog.onBtnEditGroupName();
        dialog.onBtnEditGroupInfo();
        dialog.onBtnSaveGroupInfo();
        QCOMPARE(dialog.nameLabel()->fullText(), longName);

        const QString intro = QStringLiteral("Only the introduction changes");
        dialog.onBtnEditGroupInfo();
        dialog.introEdit()->setPlainText(intro);
        dialog.onBtnSaveGroupInfo();
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->introduction, intro, kWait);
        QCOMPARE(storedGroup(kPlatB, kGroup)->name, longName);
        QCOMPARE(storedGroup(kPlatA, kGroup)->name, longName);
        QCOMPARE(dialog.nameLabel()->fullText(), longName);
        // The server takes requests in order: the first save would have come before this one.
        QCOMPARE(updates(), 1);
    }

    // A rename made while the client was away comes with its next group synchronisation (as
    // after a reconnection) and reaches the open page's header, not only the list.
    void aRenameWhileAwayReachesTheOpenPage()
    {
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(760, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.updateGroupInfo(nullptr);
        QCOMPARE(page.header()->nameLabel()->fullText(), storedGroup(kPlatA, kGroup)->name);
        const QString renamed = QStringLiteral("研发群 renamed while away");
        CWQLocalServer* server = m_server->server();
        server->groups().group(101)->name = renamed;
        server->groups().touch(101, server->messages().tick());
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->sync(kPlatA, CWQModuleReqBase::SyncGroups);
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatA, kGroup)->name, renamed, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(page.header()->nameLabel()->fullText(), renamed, kWait);
    }

    // Another manager changes the introduction while this user types a new name in the
    // settings: the introduction shown is the new one, the typed name stays, and the save
    // sends both.
    void anotherManagersChangeKeepsWhatIsTyped()
    {
        CWQLocalServer* server = m_server->server();
        server->groups().setRole(101, kUserB, QStringLiteral("QUN-MANAGER"), server->messages().tick());
        CWQGroupManagementDialog dialog(kGroup);
        dialog.show();
        dialog.onBtnEditGroupName();
        const QString typed = QStringLiteral("新名字 typed here");
        dialog.nameEdit()->setText(typed);
        std::unique_ptr<CKLModelConvGroup> changed = storedGroup(kPlatB, kGroup);
        QVERIFY(changed);
        const QString intro = QStringLiteral("Set by the other manager");
        changed->introduction = intro;
        CWQBuilder::instance()->module<CWQModuleReqConvGroup>()->updateConvgroupNew(kPlatB, changed->toMap());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.introLabel()->fullText(), intro, kWait);
        QCOMPARE(dialog.nameEdit()->text(), typed);
        QVERIFY(dialog.nameEdit()->isVisible());
        dialog.onBtnSaveGroupInfo();
        QTRY_COMPARE_WITH_TIMEOUT(storedGroup(kPlatB, kGroup)->name, typed, kWait);
        QCOMPARE(storedGroup(kPlatB, kGroup)->introduction, intro);
    }

    // Files page both ways: the newest 25 of the store first, older ones at the bottom, and
    // the next newer ones (not the highest) at the top.
    void filesArePagedBothWays()
    {
        for (int i = 1; i <= 30; ++i)
            addMedia(QStringLiteral("doc"), 100 + i * 10, QString());
        CWQGroupDocumentDialog dialog(kGroup);
        QCOMPARE(dialog.model()->rowCount(), 25);
        QCOMPARE(dialog.pager()->newestServerId(), quint64(400));
        QCOMPARE(dialog.pager()->oldestServerId(), quint64(160));
        // The second opening read asks the server for newer files; it has none.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.pager()->waitingForServer(), kWait);
        dialog.pager()->onScrollBarMove(10, 0, 10);
        QCOMPARE(dialog.model()->rowCount(), 30);
        QCOMPARE(dialog.pager()->oldestServerId(), quint64(110));
        for (int id : { 401, 402, 403 })
            addMedia(QStringLiteral("doc"), id, QString());
        QVERIFY(dialog.pager()->newestServerId() == 400);
        dialog.pager()->onScrollBarMove(0, 0, 10);
        QCOMPARE(dialog.model()->rowCount(), 33);
        QCOMPARE(dialog.pager()->newestServerId(), quint64(403));
        QCOMPARE(
            dialog.model()->index(0, 0).data().toMap().value(QStringLiteral("attachmentName")).toString(),
            QStringLiteral("file403.pdf,1KB"));
        // Below the oldest the store is empty: the server is asked, answers nothing, and no more is looked
        // for.
        dialog.pager()->onScrollBarMove(10, 0, 10);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.pager()->waitingForServer(), kWait);
        QVERIFY(!dialog.pager()->hasMore());
    }

    // A picture and a file sent into the group: whichever dialog opens first, the files dialog
    // lists the file alone and the pictures dialog the picture alone.
    void eachMediaDialogShowsItsOwnKind_data()
    {
        QTest::addColumn<bool>("filesFirst");
        QTest::newRow("files first") << true;
        QTest::newRow("pictures first") << false;
    }
    void eachMediaDialogShowsItsOwnKind()
    {
        QFETCH(bool, filesFirst);
        // The client's store outlives a case: what earlier cases listed goes first, and this
        // case's entries go after it.
        CKLUserMessageDB::removeMediaByDialogID(kPlatA, kGroup);
        const std::unique_ptr<const QString, void (*)(const QString*)> cleared(
            &kGroup, [](const QString* group) { CKLUserMessageDB::removeMediaByDialogID(kPlatA, *group); });
        CWQLocalServer* server = m_server->server();
        const QStringList members = server->groups().group(101)->activeMembers();
        for (const auto& [resId, name, mime] : { std::make_tuple("group-photo", "photo.png", "image/png"),
                 std::make_tuple("group-file", "plan.pdf", "application/pdf") }) {
            server->resources().files().putResource(
                QLatin1String(resId), "content", QLatin1String(name), QLatin1String(mime));
            server->messages().add(kUserA, kGroup, true, members,
                { { QStringLiteral("sender"), kUserA }, { QStringLiteral("dialogId"), kGroup },
                    { QStringLiteral("messageType"), 2 },
                    { QStringLiteral("contentType"),
                        QLatin1String(mime).startsWith(QLatin1String("image")) ? 1 : 2 },
                    { QStringLiteral("recordDomain"), server->domain() },
                    { QStringLiteral("clientRecordId"), CWQCommon::createUuid() },
                    { QStringLiteral("mimeType"), QLatin1String(mime) },
                    { QStringLiteral("attachmentResId"), QLatin1String(resId) },
                    { QStringLiteral("attachmentName"), QLatin1String(name) } });
        }
        const auto files = [] {
            CWQGroupDocumentDialog dialog(kGroup);
            VkTest::waitUntil([&] { return !dialog.pager()->waitingForServer(); }, kWait);
            QStringList ids;
            for (int row = 0; row < dialog.model()->rowCount(); ++row)
                ids << dialog.model()
                           ->index(row, 0)
                           .data()
                           .toMap()
                           .value(QStringLiteral("attachmentResId"))
                           .toString();
            return ids;
        };
        const auto pictures = [] {
            CWQGroupImageDialog dialog(kGroup);
            VkTest::waitUntil([&] { return !dialog.pager()->waitingForServer(); }, kWait);
            return dialog.resIdList();
        };
        // Opened once to fetch from the server, again to read what the store kept.
        for (int round = 0; round < 2; ++round) {
            if (filesFirst) {
                QCOMPARE(files(), QStringList { QStringLiteral("group-file") });
                QCOMPARE(pictures(), QStringList { QStringLiteral("group-photo") });
            } else {
                QCOMPARE(pictures(), QStringList { QStringLiteral("group-photo") });
                QCOMPARE(files(), QStringList { QStringLiteral("group-file") });
            }
        }
    }

    // A file another member sent into the group: its card downloads it, opens it, saves it
    // over an existing file of the user's (the download stays as it was) and into the user's
    // own documents.
    void aGroupFileCardDownloadsOpensAndSaves()
    {
        const QString source = m_state->filePath(QStringLiteral("notes.txt"));
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray content(3000, 'n');
        out.write(content);
        out.close();
        CWQModelResourceInfo info;
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            kPlatA, source, QString(), true, info);
        QTRY_VERIFY_WITH_TIMEOUT(uploaded(info.resourceId), kWait);
        CWQModelUserMessage message;
        message.serverId = 900;
        message.dialogId = kGroup;
        message.attachmentResId = info.resourceId;
        message.attachmentName = QStringLiteral("notes.txt, 2.93 KB");
        message.mimeType = QStringLiteral("text/plain");
        message.sendTime = 1700000000000LL;
        CKLUserMessageDB::AddMedia(kPlatB, &message, QStringLiteral("doc"));
        m_services.platId = kPlatB;
        CWQBuilder::instance()->switchLoginedServer(kPlatB);
        CWQBuilder::instance()->setMainWinShowed(true);
        OpenRecorder recorder;
        CWQDocumentResources::install(&recorder);
        const std::unique_ptr<OpenRecorder, void (*)(OpenRecorder*)> installed(
            &recorder, [](OpenRecorder*) { CWQDocumentResources::install(nullptr); });

        CWQGroupDocumentDialog dialog(kGroup);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.listView()->indexWidget(dialog.model()->index(0, 0)), kWait);
        auto* card = qobject_cast<CWQDocumentFileWidget*>(
            dialog.listView()->indexWidget(dialog.model()->index(0, 0)));
        QVERIFY(card);
        QCOMPARE(card->downloadButton()->text(), QStringLiteral("Download"));
        card->downloadButton()->click();
        QVERIFY(card->isTransferring());
        QTRY_VERIFY_WITH_TIMEOUT(card->isDownloaded(), kWait);
        QCOMPARE(card->downloadButton()->text(), QStringLiteral("OpenDir"));
        const QString download = recorder.realResPath(kPlatB, info.resourceId);
        QVERIFY(download.startsWith(CWQSettingsGlobal::instance()->getDocPath()));
        QCOMPARE(contentOf(download), content);
        GroupsTest::screenshot(&dialog, QStringLiteral("group_file_card"));

        card->openButton()->click();
        QCOMPARE(recorder.opened, QStringList { info.resourceId });

        QTemporaryDir userFolder;
        const QString target = userFolder.filePath(QStringLiteral("notes.txt"));
        QFile mine(target);
        QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("the user's older notes") > 0);
        mine.close();
        QSignalSpy saved(card, &CWQDocumentFileWidget::savedAs);
        card->saveAs(target);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().at(1).toBool(), true);
        QCOMPARE(contentOf(target), content);
        QCOMPARE(contentOf(download), content);

        card->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(card->isSaved(), kWait);
        QCOMPARE(card->saveButton()->text(), QStringLiteral("Allready saved"));
    }

    // A picture message with a list gives one cell per picture, in its order.
    void picturesOfOneMessageAreCellsInOrder()
    {
        addMedia(QStringLiteral("image"), 500,
            QStringLiteral("[{\"resourceId\":\"p1\"},{\"resourceId\":\"p2\"},{\"resourceId\":\"p3\"}]"));
        addMedia(QStringLiteral("image"), 510, QString());
        CWQGroupImageDialog dialog(kGroup);
        QCOMPARE(dialog.resIdList(),
            (QStringList { QStringLiteral("res510"), QStringLiteral("p1"), QStringLiteral("p2"),
                QStringLiteral("p3") }));
        QCOMPARE(dialog.model()->rowCount(), 4);
        // The viewer opens on the clicked picture with every picture of the grid to browse;
        // a second click only brings it forward, and it goes with the dialog.
        dialog.onChooseItemIndex(dialog.model()->index(2, 0));
        QPointer<QWidget> viewer(dialog.pictureViewer());
        QVERIFY(viewer);
        dialog.onChooseItemIndex(dialog.model()->index(0, 0));
        QCOMPARE(dialog.pictureViewer(), viewer.data());
        dialog.show();
        GroupsTest::screenshot(&dialog, QStringLiteral("group_pictures"));
        auto* closing = new CWQGroupImageDialog(kGroup);
        closing->onChooseItemIndex(closing->model()->index(1, 0));
        QPointer<QWidget> second(closing->pictureViewer());
        delete closing;
        QVERIFY(!second);
    }

    // A cell without a picture opens nothing, and the viewer never browses onto one.
    void aPictureCellWithoutAnIdOpensNothing()
    {
        addMedia(QStringLiteral("image"), 520,
            QStringLiteral("[{\"resourceId\":\"q1\"},{\"resourceId\":\"\"},{},{\"resourceId\":\"q2\"}]"));
        CWQGroupImageDialog dialog(kGroup);
        QCOMPARE(dialog.resIdList().mid(0, 4),
            (QStringList { QStringLiteral("q1"), QString(), QString(), QStringLiteral("q2") }));
        for (int row : { 1, 2 }) {
            dialog.onChooseItemIndex(dialog.model()->index(row, 0));
            QVERIFY(!dialog.pictureViewer());
        }
        dialog.onChooseItemIndex(dialog.model()->index(3, 0));
        auto* viewer = qobject_cast<CWQPictureShowDialog*>(dialog.pictureViewer());
        QVERIFY(viewer);
        // q2 follows q1 directly among the pictures to browse.
        QCOMPARE(viewer->currentIndex(), 1);
    }

    // Under the program's Chinese catalogue the page's tools read in Chinese, each whole.
    void toolsReadInChineseAndWhole()
    {
        CWQStartup::initResources();
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/lang/vokara_cn.qm")));
        QCoreApplication::installTranslator(&chinese);
        // The program's style sheet, which shapes the tool buttons too.
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
        CWQModelChatItem row = groupRow(kGroup);
        CWQGroupChat page(&row);
        page.resize(900, 500);
        page.show();
        page.updateGroupInfo(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The chat area of the smallest main window too.
        for (const int width : { 900, 600 }) {
            page.resize(width, 500);
            QCoreApplication::processEvents();
            QStringList captions;
            for (const char* name : { "btnGroupInfoTeleConference", "btnGroupInfoSilent",
                     "btnGroupInfoPartner", "btnGroupInfoNotice", "btnGroupInfoPicture",
                     "btnGroupInfoDocument", "btnGroupInfoSettings" }) {
                QPushButton* button = page.button(name);
                captions << button->text();
                QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()), name);
            }
            QCOMPARE(
                captions, (QStringList { "电话会议", "免打扰", "成员", "公告", "图片", "文件", "设置" }));
        }
        QCOMPARE(page.header()->nameLabel()->fullText(), QStringLiteral("研发群 R&D team"));
        GroupsTest::screenshot(&page, QStringLiteral("group_page_chinese"));
        // A name as long as a group's may be (the picker's automatic one) leaves the tools
        // their room: none is squeezed and the header stays left of them.
        std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfoOnly(kPlatA, kGroup));
        group->name = QStringLiteral("王伟,李娜,张磊,陈静,David Carter,Anna Be");
        CKLConvGroupDB::updateConvGroup(kPlatA, group.get());
        page.updateGroupInfo(nullptr);
        for (const int width : { 900, 600 }) {
            page.resize(width, 500);
            QCoreApplication::processEvents();
            QCOMPARE(page.width(), width);
            const QPushButton* first = page.button("btnGroupInfoTeleConference");
            const QRect header(page.header()->mapTo(&page, QPoint(0, 0)), page.header()->size());
            QVERIFY2(
                header.right() < first->mapTo(&page, QPoint(0, 0)).x(), qPrintable(QString::number(width)));
            for (const char* name : { "btnGroupInfoTeleConference", "btnGroupInfoSilent",
                     "btnGroupInfoPartner", "btnGroupInfoNotice", "btnGroupInfoPicture",
                     "btnGroupInfoDocument", "btnGroupInfoSettings" })
                QVERIFY2(page.button(name)->width() >= page.button(name)->sizeHint().width(),
                    qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(width)));
        }
        GroupsTest::screenshot(&page, QStringLiteral("group_page_chinese_long_name"));
        QCoreApplication::removeTranslator(&chinese);
        qApp->setStyleSheet(sheet);
    }

    // The group goes while the photo's upload failure is told, from inside the crop
    // dialog's confirmation: the answer finds nothing gone under it.
    void aGroupDismissedWhileThePhotoBoxIsOpen()
    {
        m_services.realBoxes = true;
        m_services.failUploads = true;
        auto* dialog = new CWQGroupManagementDialog(kGroup);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<CWQGroupManagementDialog> alive(dialog);
        dialog->show();
        dialog->on_btnGroupHeadImage_clicked();
        QPointer<QWidget> photo(dialog->photoDialog());
        QVERIFY(photo);
        QPixmap cropped(80, 80);
        cropped.fill(Qt::darkCyan);
        QVERIFY(QMetaObject::invokeMethod(photo, "on_widgetPhoto_changedPixmap", Q_ARG(QPixmap, cropped)));
        // Found while it shows: the group is dismissed, and once the dialog has gone the
        // box is answered if it is still there.
        QPointer<CWQMessageBoxDialog> box;
        bool dismissed = false;
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, [&] {
            if (!dismissed) {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<CWQMessageBoxDialog*>(widget); shown && shown->isVisible())
                        box = shown;
                if (!box)
                    return;
                QCOMPARE(box->messageLabel()->text(), QStringLiteral("Failed to upload"));
                dismissed = true;
                CWQNotifyCenter::instance()->wqNotifyRefresh(kPlatA, WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS,
                    0, QString(), { { QStringLiteral("dialogId"), kGroup } });
                return;
            }
            if (alive)
                return;
            poll.stop();
            if (box)
                box->accept();
            answered = true;
        });
        poll.start();
        QVERIFY(QMetaObject::invokeMethod(photo, "on_btnPhotoSettingOk_clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(answered, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!photo && !box, kWait);
    }

private:
    bool uploaded(const QString& resId) const
    {
        for (const NotifyLog::Resource& report : m_log->resources())
            if (report.resId == resId && report.status == 0
                && report.map.value(QStringLiteral("totalSize")).toLongLong() == 0)
                return true;
        return false;
    }

    static QByteArray contentOf(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static void addMedia(const QString& type, qint64 serverId, const QString& extraContent)
    {
        CWQModelUserMessage message;
        message.serverId = serverId;
        message.dialogId = kGroup;
        message.attachmentResId = QStringLiteral("res%1").arg(serverId);
        message.attachmentName = QStringLiteral("file%1.pdf,1KB").arg(serverId);
        message.extraContent = extraContent;
        message.sendTime = 1700000000000LL + serverId;
        CKLUserMessageDB::AddMedia(kPlatA, &message, type);
    }
};

VK_TEST_MAIN(TestGroupsEndToEnd)
#include "tst_groups_e2e.moc"
