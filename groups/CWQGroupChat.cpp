/*
 * Runs the page of one group conversation: a header bar with group information and seven tool
 * buttons above the chat view. The buttons open tool windows, one at a time, or send requests
 * through a module. Results come back through onNotifyRefresh, which drops what belongs to another
 * platform or group and then sets button states, opens the conference window or reloads the header
 * from the group database. Questions put to the user are answered in callbacks that can run after
 * the page has changed, so these check stillShows before they act.
 */
#include "groups/CWQGroupChat.h"

#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQGroupChatTopInfo.h"
#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupImageDialog.h"
#include "groups/CWQGroupManagementDialog.h"
#include "groups/CWQGroupMemberDialog.h"
#include "groups/CWQGroupNoticeDialog.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/CWQMemberGridWidget.h"
#include "groups/GroupsLog.h"

#include "chat/CWQChatDetailView.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelAudioCon.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQWidgetStyle.h"
#include "store/CKLConvGroupDB.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

namespace {

// The two arrays run in parallel: entry i of one names the button whose caption is entry i of the
// other. The object names are also the keys for button() and for the style sheet selectors, so a
// renamed button must be changed in all of these places.
const char* const kButtons[] = { "btnGroupInfoTeleConference", "btnGroupInfoSilent", "btnGroupInfoPartner",
    "btnGroupInfoNotice", "btnGroupInfoPicture", "btnGroupInfoDocument", "btnGroupInfoSettings" };
const char* const kCaptions[] = { QT_TR_NOOP("Teleconference"), QT_TR_NOOP("Silent"), QT_TR_NOOP("Partner"),
    QT_TR_NOOP("Notice"), QT_TR_NOOP("Picture"), QT_TR_NOOP("Document"), QT_TR_NOOP("Settings") };

// Gives the part behind the first @: "77@12" becomes "12". An id without @ comes back whole, and
// one that ends in its only @ gives an empty string.
QString afterAt(const QString& id)
{
    const int at = id.indexOf(QLatin1Char('@'));
    return at < 0 ? id : id.mid(at + 1);
}

} // namespace

// The record must not be null, since its silent state and dialog type are read here. The header's
// name and member count are not filled in here; they arrive with updateGroupInfo. The buttons have
// to exist before the code further down looks them up by name.
CWQGroupChat::CWQGroupChat(CWQModelChatItem* record)
{
    setObjectName(QStringLiteral("CWQGroupChat"));
    resize(scaledPixels(675), scaledPixels(401));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    chatTopBg = new CWQWidget(this);
    chatTopBg->setObjectName(QStringLiteral("chatTopBg"));
    chatTopBg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chatTopBg->setFixedHeight(scaledPixels(60));
    auto* bar = new QHBoxLayout(chatTopBg);
    bar->setSpacing(0);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* vlGroupInfo = new QVBoxLayout;
    vlGroupInfo->setSpacing(0);
    vlGroupInfo->setContentsMargins(scaledPixels(20), 0, 0, 0);
    vlGroupInfo->addStretch(1);
    groupChatInfo = new CWQGroupChatTopInfo(chatTopBg);
    groupChatInfo->setObjectName(QStringLiteral("groupChatInfo"));
    vlGroupInfo->addWidget(groupChatInfo);
    vlGroupInfo->addStretch(1);
    bar->addLayout(vlGroupInfo);
    bar->addStretch(1);
    auto* vlGroupInfoTools = new QVBoxLayout;
    vlGroupInfoTools->setSpacing(0);
    vlGroupInfoTools->setContentsMargins(0, 0, 0, 0);
    vlGroupInfoTools->addStretch(1);
    auto* hlGroupInfoButtons = new QHBoxLayout;
    // Kept because toolReserve asks this layout how much width the tools need.
    m_toolRow = hlGroupInfoButtons;
    hlGroupInfoButtons->setSpacing(scaledPixels(10));
    // On the title's line: both centred in the bar.
    hlGroupInfoButtons->setContentsMargins(scaledPixels(10), 0, scaledPixels(12), 0);
    // The bound is the length of both arrays above and has to grow with them.
    for (int i = 0; i < 7; ++i) {
        auto* button = new QPushButton(tr(kCaptions[i]), chatTopBg);
        button->setObjectName(QString::fromLatin1(kButtons[i]));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QFont font = button->font();
        font.setPointSizeF(9);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        hlGroupInfoButtons->addWidget(button);
    }
    vlGroupInfoTools->addLayout(hlGroupInfoButtons);
    vlGroupInfoTools->addStretch(1);
    bar->addLayout(vlGroupInfoTools);
    // The id selectors outrank the general button rules. So the teleconference button keeps its
    // colour under the cursor, and a checked silent button stays orange while hovered.
    chatTopBg->setStyleSheet(
        QStringLiteral("#chatTopBg{background:#f3f3f3;border-bottom:1px solid #e6e9f1;}"
                       "QPushButton{border:none;background:transparent;color:#666666;}"
                       "QPushButton:hover{color:#999999;}#btnGroupInfoTeleConference:hover{color:#666666;}"
                       "#btnGroupInfoSilent:checked{color:#ed900c;}"));
    verticalLayout->addWidget(chatTopBg);

    auto* chatDetailView = new CWQChatDetailView(this);
    chatDetailView->setObjectName(QStringLiteral("chatDetailView"));
    verticalLayout->addWidget(chatDetailView, 1);
    // detailView() casts pane back to CWQChatDetailView without a check, so nothing else may be
    // stored there. dialogId() reads paneRecord.
    pane = chatDetailView;
    paneRecord = record;

    // Gives the teleconference button back if no answer to a request arrives. The timer is started
    // with the request and stopped by handleConferenceReply.
    m_conferenceTimeout = new QTimer(this);
    m_conferenceTimeout->setSingleShot(true);
    m_conferenceTimeout->setInterval(kConferenceReplyTimeoutMs);
    connect(m_conferenceTimeout, &QTimer::timeout, this, [this] {
        qCWarning(lcGroups) << "no answer to the conference request of" << dialogId();
        button("btnGroupInfoTeleConference")->setEnabled(true);
    });

    QPushButton* silent = button("btnGroupInfoSilent");
    // A checkable button flips before it emits clicked, so the click handler reads the new state.
    // setChecked() does not emit clicked, so states set here or from a notification send no
    // request back.
    silent->setCheckable(true);
    chatDetailView->setChatItem(record);
    silent->setChecked(record->forbidSmsDown);
    connect(groupChatInfo, &CWQGroupChatTopInfo::clicked, this, &CWQGroupChat::onShowOrHideGridMember);
    // For this dialog type only the teleconference, partner and settings buttons remain. A hidden
    // widget takes no room in the layout, so the header gains the width.
    if (record->dialogType == WQ::WQDILAOG_TYPE_MUTISEND) {
        for (const char* name :
            { "btnGroupInfoSilent", "btnGroupInfoNotice", "btnGroupInfoPicture", "btnGroupInfoDocument" })
            button(name)->hide();
    }
    connect(button("btnGroupInfoTeleConference"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoTeleConference_clicked);
    connect(silent, &QPushButton::clicked, this, &CWQGroupChat::on_btnGroupInfoSilent_clicked);
    connect(button("btnGroupInfoPartner"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoPartner_clicked);
    connect(button("btnGroupInfoNotice"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoNotice_clicked);
    connect(button("btnGroupInfoPicture"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoPicture_clicked);
    connect(button("btnGroupInfoDocument"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoDocument_clicked);
    connect(button("btnGroupInfoSettings"), &QPushButton::clicked, this,
        &CWQGroupChat::on_btnGroupInfoSettings_clicked);
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQGroupChat::onNotifyRefresh);
}

// The tool windows and the grid menu are created without a parent, so deleting the page would not
// delete them. A new kind of tool window has to be added to this list.
CWQGroupChat::~CWQGroupChat()
{
    // Windows of their own, which a drag in them may be running from.
    for (int kind : { Members, Management, Notice, Files, Pictures })
        CWQRetire::later(m_dialogs[kind].data());
    CWQRetire::later(m_gridMenu.data());
}

// Callers pass the id they captured when they put the question, not the present one, so a page
// that now shows another group also fails the test.
bool CWQGroupChat::stillShows(const QString& groupDialogId) const
{
    // The group may have been left, dismissed or removed while the question was open.
    return !isRetired() && dialogId() == groupDialogId;
}

// Empty when the page has no record.
QString CWQGroupChat::dialogId() const
{
    return paneRecord ? paneRecord->dialogId : QString();
}

CWQChatDetailView* CWQGroupChat::detailView() const
{
    return static_cast<CWQChatDetailView*>(pane);
}

// Searches by object name below the header bar and gives null for an unknown name. Callers use the
// result unchecked, so they must pass a name from kButtons.
QPushButton* CWQGroupChat::button(const char* objectName) const
{
    return chatTopBg->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

// Null for a kind outside 0 to 4, and also once the window of that kind has been destroyed.
QWidget* CWQGroupChat::toolDialog(int kind) const
{
    return kind >= 0 && kind < 5 ? m_dialogs[kind].data() : nullptr;
}

// Takes effect with the next request; if the timer is already running, it begins again with the
// new length.
void CWQGroupChat::setConferenceReplyTimeout(int ms)
{
    m_conferenceTimeout->setInterval(ms);
}

// The 30 is made up of the 20 of the header's left margin and a gap of 10. The layout's size hint
// includes its own margins and spacing and leaves out hidden buttons.
int CWQGroupChat::toolReserve() const
{
    // The tools' own width, beside the header's left margin and a gap: an estimate from the
    // settings button alone fell short where the captions are short against the others and
    // took too much where they are long, cutting a name that had the room.
    return m_toolRow->sizeHint().width() + scaledPixels(30);
}

// With a page of 675 and a reserve of 430 the header gets 245. On a page of 400 the difference
// would be -30, so the header takes the full 400 instead of a negative width. The height is left
// alone.
void CWQGroupChat::resizeHeader(int pageWidth)
{
    const int reserve = toolReserve();
    const int width = pageWidth - reserve;
    groupChatInfo->setPageRoom(pageWidth, reserve);
    groupChatInfo->resize(width < 0 ? pageWidth : width, groupChatInfo->height());
}

// Takes ownership of the record and deletes it on return, so the caller must pass a heap object
// and not use it afterwards. Null means that the group is read from the database. If it is not
// found there either, the header and the tip stay as they were.
void CWQGroupChat::updateGroupInfo(CKLModelConvGroup* record)
{
    std::unique_ptr<CKLModelConvGroup> group(record);
    CWQGroupServices* services = CWQGroupServices::instance();
    const quint64 uPlatId = services->currentPlatId();
    const QString id = dialogId();
    const QString self = services->currentUserUniId();
    if (!group)
        group.reset(CKLConvGroupDB::getGroupInfoOnly(uPlatId, id));
    if (!group) {
        qCDebug(lcGroups) << "error group:" << id;
        return;
    }
    // Kept beyond this call because onAddMemberClicked hands the count to the member picker.
    m_memberCount = CKLConvGroupDB::getGroupMemberCount(uPlatId, id);
    groupChatInfo->setGroupInfo(group->name, m_memberCount);
    resizeHeader(width());
    MsgShowWidget* view = detailView()->view();
    // The offer to take over appears only if the creator has left and the group id and the user's
    // id agree behind the @: "77@12" and "5@12" both give "12". In other cases the tip is cleared,
    // which also removes an earlier offer.
    if (group->creatorStatus == 1 && afterAt(id) == afterAt(self)) {
        view->showTopToolTip(
            group->creatorName + tr("has left, click to be creator"), QStringLiteral("group"), true);
        // This method runs again on each refresh. Without the flag every run would add another
        // connection, and one click on the tip would ask the question several times.
        if (!m_tipConnected) {
            connect(detailView(), &CWQChatDetailView::signalShowTopToolTip, this,
                &CWQGroupChat::onStatusTooltipClicked);
            m_tipConnected = true;
        }
    } else {
        view->showTopToolTip(QString(), QString(), false);
    }
}

void CWQGroupChat::resizeEvent(QResizeEvent* event)
{
    CWQBaseChat::resizeEvent(event);
    resizeHeader(event->size().width());
    // Remembered as the width for the member grid's menu, which is created later.
    m_pageWidth = event->size().width();
}

// Without a parent each dialog is a window of its own, and the caller is responsible for it.
// Management has no case of its own and is what any unlisted kind gives.
QWidget* CWQGroupChat::createToolDialog(int kind) const
{
    const QString id = dialogId();
    switch (kind) {
    case Members:
        return new CWQGroupMemberDialog(id, nullptr);
    case Notice:
        return new CWQGroupNoticeDialog(id, nullptr);
    case Pictures:
        return new CWQGroupImageDialog(id, nullptr);
    case Files:
        return new CWQGroupDocumentDialog(id, nullptr);
    default:
        return new CWQGroupManagementDialog(id, nullptr);
    }
}

// If a window of this kind is already open it is only brought forward. Otherwise the current one
// is closed first, so that normally one tool window is open at a time.
void CWQGroupChat::openToolDialog(int kind)
{
    if (!m_dialogs[kind]) {
        // Must come before the new kind is stored, since it closes the window that m_currentKind
        // names and then resets that field.
        closeCurDialog();
        m_currentKind = kind;
        QWidget* dialog = createToolDialog(kind);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The guarded pointer forgets the dialog when it is destroyed.
        m_dialogs[kind] = dialog;
    }
    QWidget* dialog = m_dialogs[kind];
    // showNormal() also restores a window that the user has minimised, which raise() alone would
    // not do.
    dialog->showNormal();
    dialog->raise();
}

void CWQGroupChat::on_btnGroupInfoPartner_clicked()
{
    openToolDialog(Members);
}

void CWQGroupChat::on_btnGroupInfoNotice_clicked()
{
    openToolDialog(Notice);
}

void CWQGroupChat::on_btnGroupInfoPicture_clicked()
{
    openToolDialog(Pictures);
}

void CWQGroupChat::on_btnGroupInfoDocument_clicked()
{
    openToolDialog(Files);
}

void CWQGroupChat::on_btnGroupInfoSettings_clicked()
{
    openToolDialog(Management);
}

// If the user has already closed the window, m_currentKind still names its kind, but the guarded
// pointer is null and there is nothing to close.
void CWQGroupChat::closeCurDialog()
{
    if (QWidget* dialog = toolDialog(m_currentKind))
        dialog->close();
    m_currentKind = NoDialog;
}

// The click has already flipped the button, so isChecked() is the state being asked for. The state
// reported back arrives in onNotifyRefresh as a data modification.
void CWQGroupChat::on_btnGroupInfoSilent_clicked()
{
    if (CWQModuleReqConvGroup* module = CWQGroupServices::instance()->convGroup())
        module->modifyMute(CWQGroupServices::instance()->currentPlatId(), dialogId(),
            button("btnGroupInfoSilent")->isChecked());
}

// Builds a new menu with a new grid on each opening, so the grid starts from the group the page
// shows at that moment. A call with false does nothing.
void CWQGroupChat::onShowOrHideGridMember(bool show)
{
    if (!show)
        return;
    auto* menu = new QMenu;
    m_gridMenu = menu;
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // Where nothing blends the window, its margins take the grid's white instead of showing
    // black through a transparent background.
    const bool blended = CWQWidgetStyle::settleTranslucency(menu);
    menu->setStyleSheet(
        QStringLiteral("QMenu {border: 0px solid transparent; margin:0px;background-color: %1;}")
            .arg(blended ? QStringLiteral("transparent") : QStringLiteral("#ffffff")));
    // The width from the last resize, so that the grid spans the page.
    menu->setFixedWidth(m_pageWidth);
    connect(menu, &QMenu::aboutToHide, this, &CWQGroupChat::onGridMenuHide);
    auto* grid = new CWQMemberGridWidget(menu, dialogId());
    connect(grid, &CWQMemberGridWidget::addMemberClicked, this, &CWQGroupChat::onAddMemberClicked);
    connect(grid, &CWQMemberGridWidget::getHoverRow, this, &CWQGroupChat::onGetHoverRow);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    // The top left corner of the chat view, which puts the grid directly below the header bar.
    CWQAsk::popup(menu, pane->mapToGlobal(QPoint(0, 0)));
}

// Resets the toggle only if the menu was hidden with the cursor outside the header. Over the
// header the state is left to the header itself, whose clicked signal drives
// onShowOrHideGridMember. The rectangle is built in global coordinates because QCursor::pos() is
// global.
void CWQGroupChat::onGridMenuHide()
{
    const QRect headerRect(groupChatInfo->mapToGlobal(QPoint(0, 0)), groupChatInfo->size());
    if (!headerRect.contains(QCursor::pos()))
        groupChatInfo->resetToggle();
}

// The toggle is reset in either case; the picker opens only if asked for. It gets the count from
// the last updateGroupInfo.
void CWQGroupChat::onAddMemberClicked(bool open)
{
    groupChatInfo->resetToggle();
    if (open)
        CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickAddToGroup, {}, dialogId(), {}, m_memberCount);
}

// Takes ownership of the card and deletes it on every way out, including the early return for an
// empty user id. With a non-empty id the card must not be null, since it is dereferenced.
void CWQGroupChat::onGetHoverRow(QString userUniId, QPoint at, CWQModelMicroCard* card)
{
    std::unique_ptr<CWQModelMicroCard> owned(card);
    if (userUniId.isEmpty())
        return;
    // Held by a unique_ptr until popup() gets it, so the menu is deleted if no card view can be
    // created.
    std::unique_ptr<QMenu> menu(new QMenu);
    menu->setStyleSheet(QStringLiteral("border: 0px solid white; background-color: #f0f7ff;"));
    // When the card closes with the cursor outside the grid, the grid closes too; with the cursor
    // still over the grid it stays open for the next member. The grid may be gone by then, hence
    // the test of the guarded pointer.
    connect(menu.get(), &QMenu::aboutToHide, this, [this] {
        if (m_gridMenu && !m_gridMenu->geometry().contains(QCursor::pos()))
            m_gridMenu->hide();
    });
    QWidget* view = CWQGroupServices::instance()->createMicroCard(menu.get(), *owned);
    if (!view)
        return;
    auto* action = new QWidgetAction(menu.get());
    action->setDefaultWidget(view);
    menu->addAction(action);
    CWQAsk::popup(menu.release(), at);
}

void CWQGroupChat::onCloseAllMenu()
{
    if (m_gridMenu)
        m_gridMenu->hide();
}

// The mark is the one updateGroupInfo gives to its tip; tips with another mark are ignored. The id
// is captured by value, so the request goes to the group the question was about or, if the page no
// longer shows it, is not sent.
void CWQGroupChat::onStatusTooltipClicked(QString mark)
{
    if (mark != QLatin1String("group"))
        return;
    const QString id = dialogId();
    CWQGroupServices::instance()->messageBox(
        tr("Hint"), tr("Group creator has left, click to be creator"), true, this, [this, id] {
            CWQGroupServices* services = CWQGroupServices::instance();
            if (!stillShows(id))
                return;
            if (CWQModuleReqConvGroup* module = services->convGroup())
                module->applyQunOwner(services->currentPlatId(), id);
        });
}

// An open conference manager window, whichever group it belongs to, blocks a new call. Otherwise
// the user is asked first, and both the group and the audio module are checked once the answer is
// there.
void CWQGroupChat::on_btnGroupInfoTeleConference_clicked()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQGroupWindows::audioConManager()) {
        services->messageBox(QString(), tr("There is alraedy an audio conference"), false, this);
        return;
    }
    const QString id = dialogId();
    services->messageBox(QString(), tr("Sure to Launch conference call?"), true, this, [this, id] {
        CWQGroupServices* services = CWQGroupServices::instance();
        CWQModuleReqAudio* module = services->audio();
        if (!stillShows(id) || !module)
            return;
        // The button is disabled and the timer started before the request goes out, so that even
        // an immediate reply finds both in the state it has to undo. Disabling also prevents a
        // second request while the first is pending.
        button("btnGroupInfoTeleConference")->setEnabled(false);
        m_conferenceTimeout->start();
        module->createAudioCon(services->currentPlatId(), id);
    });
}

// The conference object is only lent: handleConferenceReply passes the address of a local
// variable, so it is valid for the length of this call.
void CWQGroupChat::showAudioConManager(CWQModelAudioCon* con, const QVariantList& members)
{
    if (!con)
        return;
    CWQAudioConManagerWidget* window = CWQGroupWindows::openAudioConManagerDialog(dialogId());
    if (!window)
        return;
    window->setAudioCon(con, members, false);
    window->showNormal();
    window->raise();
}

// Handles success and failure alike, since the button has to come back in both cases. A reply with
// a non-zero newGroup is left alone and stops neither timer nor waiting; a missing key reads as 0.
// A reply that comes after the timeout is still carried out.
void CWQGroupChat::handleConferenceReply(int statCode, const QString& statDesc, const QVariantMap& retData)
{
    if (retData.value(QStringLiteral("newGroup")).toInt() != 0)
        return;
    // Stopped before a message can open, so that an answered request is not logged as unanswered.
    m_conferenceTimeout->stop();
    button("btnGroupInfoTeleConference")->setEnabled(true);
    if (statCode != 0) {
        CWQGroupServices::instance()->messageBox(QString(), statDesc, false, this);
        return;
    }
    CWQModelAudioCon con;
    con.fromMap(retData.value(QStringLiteral("audioCon")).toMap());
    showAudioConManager(&con, retData.value(QStringLiteral("qunMemberList")).toList());
}

// The two lists run in parallel. With users [a, b], states [false, true] and b as the current
// user, the position is 1 and the button becomes checked. If the user is not listed, or the list
// of states is too short, nothing changes.
void CWQGroupChat::handleMemberModify(const QVariantMap& retData)
{
    const int at = retData.value(QStringLiteral("userUniIds"))
                       .toStringList()
                       .indexOf(CWQGroupServices::instance()->currentUserUniId());
    const QVariantList states = retData.value(QStringLiteral("forbidSmsDowns")).toList();
    if (at < 0 || at >= states.size())
        return;
    QPushButton* silent = button("btnGroupInfoSilent");
    if (states.at(at).toBool() != silent->isChecked())
        silent->setChecked(states.at(at).toBool());
}

// The notification centre reports for all groups, so the platform is compared first and the group
// after it. Notifications without data are dropped, whatever their status.
void CWQGroupChat::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || retData.isEmpty())
        return;
    // The synchronisation (after a reconnection) names the groups it changed in a list.
    if (type == WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL) {
        // Has to be handled before the comparison below, which expects a single dialogId and would
        // drop this list.
        if (statCode == 0 && retData.value(QStringLiteral("addIdList")).toStringList().contains(dialogId()))
            updateGroupInfo(nullptr);
        return;
    }
    if (retData.value(QStringLiteral("dialogId")).toString() != dialogId())
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON:
        // Called for failures as well, unlike the other cases here, because a failed request must
        // also free the button.
        handleConferenceReply(statCode, statDesc, retData);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_APPLYQUNOWNER:
        if (statCode == 0)
            detailView()->view()->showTopToolTip(statDesc, QStringLiteral("group"), false);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_MODIFYDATA:
        // Only data type 1 touches the silent button; other modifications are ignored here.
        if (statCode == 0 && retData.value(QStringLiteral("dataType")).toInt() == 1)
            button("btnGroupInfoSilent")->setChecked(retData.value(QStringLiteral("forbidSmsDown")).toBool());
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_MODIFY:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MODIFY:
        // Passing null makes updateGroupInfo read the database and not retData, so the header
        // shows what has been stored by then.
        if (statCode == 0)
            updateGroupInfo(nullptr);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY:
        if (statCode == 0)
            handleMemberModify(retData);
        break;
    default:
        break;
    }
}
