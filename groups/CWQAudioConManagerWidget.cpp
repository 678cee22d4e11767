/*
 * Builds and runs the window in which a user conducts an audio conference, with a member table,
 * call and mute buttons and the running time. setAudioCon or setConferenceInfo has to come first,
 * since notifications are ignored while m_conId is 0. The button slots send requests to the audio
 * module, and the outcome comes back through onNotifyRefresh, which changes the member records.
 * Changes of member status end with recount and then updateSummary, so that counters and buttons
 * follow the rows. Ending takes two steps: the request sets flags, and the server's event later
 * closes the window.
 */
#include "groups/CWQAudioConManagerWidget.h"

#include "groups/CWQConManagerItemWidget.h"
#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/GroupsLog.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelAudioCon.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQTableModel.h"
#include "shell/widgets/CWQWidget.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The server's state code for a conference id it does not know.
const int kNoSuchConference = 80;

// The plain shadow makes the frame draw in its foreground colour, which the dialog's style sheet
// sets by object name, as in #hlineColor. The name passed here must match the sheet for a rule to
// apply.
QFrame* line(QWidget* parent, const QString& name, QFrame::Shape shape)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

// Three of these share the bottom bar. At the minimum width of 118 each they take 354 of its 360
// units, which leaves 6 for the two vertical lines between them.
QToolButton* bottomButton(QWidget* parent, const QString& name, const QString& icon, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(scaledPixels(118), scaledPixels(40));
    QFont font = button->font();
    font.setPointSizeF(9);
    button->setFont(font);
    button->setIcon(QIcon(icon));
    button->setText(text);
    return button;
}

} // namespace

// Builds the window in the state before a conference is known: no rows and All Silent disabled.
// The group dialog id is kept as given until setConferenceInfo replaces it.
CWQAudioConManagerWidget::CWQAudioConManagerWidget(const QString& groupDialogId, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_groupDialogId(groupDialogId)
{
    setFixedSize(scaledPixels(360), scaledPixels(488));
    // The header built below brings its own title and close button, so those of the base dialog
    // are hidden.
    m_lblTitle->hide();
    m_titleButtons->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQAudioConManagerWidgetBg"));
    auto* main = setupGroupFrame(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto* header = new QWidget(m_frameWidget);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(scaledPixels(14), scaledPixels(8), scaledPixels(14), scaledPixels(6));
    auto* titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    auto* lblStrVokaraAudioCon = new QLabel(tr("VokaraConference"), header);
    lblStrVokaraAudioCon->setObjectName(QStringLiteral("lblStrVokaraAudioCon"));
    QFont titleFont = lblStrVokaraAudioCon->font();
    titleFont.setPointSizeF(10.5);
    lblStrVokaraAudioCon->setFont(titleFont);
    lblStrVokaraAudioCon->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(lblStrVokaraAudioCon);
    titleRow->addStretch(1);
    // Leaving is always possible, also when the server never reports the end.
    btnAudioConClose = new QPushButton(QStringLiteral("\u00d7"), header);
    btnAudioConClose->setObjectName(QStringLiteral("btnAudioConClose"));
    btnAudioConClose->setFixedSize(scaledPixels(20), scaledPixels(20));
    btnAudioConClose->setToolTip(tr("Leave and close"));
    titleRow->addWidget(btnAudioConClose);
    headerLayout->addLayout(titleRow);
    auto* stateRow = new QHBoxLayout;
    stateRow->addStretch(1);
    lblAudioConOnline = new QLabel(header);
    lblAudioConOnline->setObjectName(QStringLiteral("lblAudioConOnline"));
    QFont smallFont = lblAudioConOnline->font();
    smallFont.setPointSizeF(8.25);
    lblAudioConOnline->setFont(smallFont);
    lblAudioConOnline->setAlignment(Qt::AlignCenter);
    stateRow->addWidget(lblAudioConOnline);
    // This label also serves as a sign: it is hidden when the conference ends, and the close
    // button then closes the window without a question.
    lblAudioConTime = new QLabel(QStringLiteral("00:00"), header);
    lblAudioConTime->setObjectName(QStringLiteral("lblAudioConTime"));
    lblAudioConTime->setMinimumWidth(scaledPixels(40));
    lblAudioConTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stateRow->addWidget(lblAudioConTime);
    headerLayout->addLayout(stateRow);
    main->addWidget(header);
    main->addWidget(line(m_frameWidget, QStringLiteral("hlineColor"), QFrame::HLine));

    auto* memberBar = new QHBoxLayout;
    memberBar->setContentsMargins(scaledPixels(14), scaledPixels(6), scaledPixels(14), scaledPixels(6));
    auto* lblStrAudioConMembers = new QLabel(tr("ConferenceMembers"), m_frameWidget);
    lblStrAudioConMembers->setObjectName(QStringLiteral("lblStrAudioConMembers"));
    QFont membersFont = lblStrAudioConMembers->font();
    membersFont.setPointSizeF(9.75);
    lblStrAudioConMembers->setFont(membersFont);
    memberBar->addWidget(lblStrAudioConMembers);
    memberBar->addStretch(1);
    btnAudioConAddMember = new QPushButton(m_frameWidget);
    btnAudioConAddMember->setObjectName(QStringLiteral("btnAudioConAddMember"));
    btnAudioConAddMember->setFixedSize(scaledPixels(16), scaledPixels(16));
    btnAudioConAddMember->setToolTip(tr("Add Con Member"));
    memberBar->addWidget(btnAudioConAddMember);
    main->addLayout(memberBar);

    tvAudioCon = new QTableView(m_frameWidget);
    tvAudioCon->setObjectName(QStringLiteral("tvAudioCon"));
    // The width of 332 is the window's 360 less the side margins of 14 and 14 that tableRow adds.
    tvAudioCon->setMinimumSize(scaledPixels(332), scaledPixels(320));
    tvAudioCon->setFrameShape(QFrame::NoFrame);
    tvAudioCon->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvAudioCon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvAudioCon->setSelectionMode(QAbstractItemView::NoSelection);
    tvAudioCon->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tvAudioCon->setShowGrid(false);
    tvAudioCon->horizontalHeader()->hide();
    tvAudioCon->verticalHeader()->hide();
    tvAudioCon->verticalHeader()->setDefaultSectionSize(scaledPixels(44));
    tvAudioCon->horizontalHeader()->setStretchLastSection(true);
    tvAudioCon->setStyleSheet(
        QStringLiteral("QTableView {background-color: transparent;border: 0px solid red;}"));
    m_memberModel = new CWQTableModel(tvAudioCon);
    tvAudioCon->setModel(m_memberModel);
    // One slot serves all rows: the delegate reports the row's index and a type that tells the
    // call button from the mute button.
    auto* delegate = new CWQConManagerItemDelegate(tvAudioCon);
    tvAudioCon->setItemDelegate(delegate);
    connect(delegate, &CWQConManagerItemDelegate::clicked, this,
        &CWQAudioConManagerWidget::on_btnMemberControl_clicked);
    auto* tableRow = new QHBoxLayout;
    tableRow->setContentsMargins(scaledPixels(14), 0, scaledPixels(14), 0);
    tableRow->addWidget(tvAudioCon);
    main->addLayout(tableRow, 1);

    main->addWidget(line(m_frameWidget, QStringLiteral("hlineBottom"), QFrame::HLine));
    // The bar is a widget of its own, so setControlsEnabled can switch its three buttons off with
    // one call.
    audioConBottomWidget = new QWidget(m_frameWidget);
    audioConBottomWidget->setObjectName(QStringLiteral("audioConBottomWidget"));
    audioConBottomWidget->setFixedSize(scaledPixels(360), scaledPixels(54));
    auto* bottom = new QHBoxLayout(audioConBottomWidget);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    btnAudioConGroupCall = bottomButton(audioConBottomWidget, QStringLiteral("btnAudioConGroupCall"),
        QStringLiteral(":/images/meeting_qh.png"), tr("CallAll"));
    btnAudioConAllSilent = bottomButton(audioConBottomWidget, QStringLiteral("btnAudioConAllSilent"),
        QStringLiteral(":/images/meeting_qbjy.png"), tr("All Silent"));
    btnAudioConAllSilent->setCheckable(true);
    // There is nobody to mute yet. updateSummary enables the button once someone other than a
    // moderator is online.
    btnAudioConAllSilent->setEnabled(false);
    btnAudioConEndConference = bottomButton(audioConBottomWidget, QStringLiteral("btnAudioConEndConference"),
        QStringLiteral(":/images/meeting_end.png"), tr("EndCon"));
    bottom->addWidget(btnAudioConGroupCall);
    bottom->addWidget(line(audioConBottomWidget, QStringLiteral("vlineAudioCon2"), QFrame::VLine));
    bottom->addWidget(btnAudioConAllSilent);
    bottom->addWidget(line(audioConBottomWidget, QStringLiteral("vlineAudioCon"), QFrame::VLine));
    bottom->addWidget(btnAudioConEndConference);
    main->addWidget(audioConBottomWidget);

    // The selectors are the object names set above. Renaming a widget there without changing this
    // sheet drops its style.
    setStyleSheet(QStringLiteral("#CWQAudioConManagerWidgetBg{background:#f3f3f3;border:1px solid #cbd0d3;}"
                                 "#lblAudioConOnline{color:#999999;}#lblAudioConTime{color:#476294;}"
                                 "#lblStrVokaraAudioCon,#lblStrAudioConMembers{color:#222222;}"
                                 "#hlineColor{color:#476294;}#vlineAudioCon,#vlineAudioCon2{color:#e5e5e5;}"
                                 "#btnAudioConGroupCall,#btnAudioConAllSilent,#btnAudioConEndConference"
                                 "{border-image:none;border:none;background:transparent;color:#222222;}"
                                 "#btnAudioConAddMember{border-image:url(:/images/"
                                 "meeting_add.png);border:none;background:transparent;}"
                                 "#btnAudioConClose{border:none;background:transparent;color:#999999;}"));

    connect(btnAudioConAddMember, &QPushButton::clicked, this,
        &CWQAudioConManagerWidget::on_btnAudioConAddMember_clicked);
    connect(btnAudioConClose, &QPushButton::clicked, this,
        &CWQAudioConManagerWidget::on_btnAudioConClose_clicked);
    connect(btnAudioConGroupCall, &QToolButton::clicked, this,
        &CWQAudioConManagerWidget::on_btnAudioConGroupCall_clicked);
    connect(btnAudioConAllSilent, &QToolButton::clicked, this,
        &CWQAudioConManagerWidget::on_btnAudioConAllSilent_clicked);
    connect(btnAudioConEndConference, &QToolButton::clicked, this,
        &CWQAudioConManagerWidget::on_btnAudioConEndConference_clicked);
    // Notifications about other platforms and conferences arrive here too; the slots pick out what
    // concerns this window.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQAudioConManagerWidget::onNotifyRefresh);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyUserStatus, this,
        &CWQAudioConManagerWidget::onNotifyUserStatus);
    // The timer only refreshes the label. The time itself is read from the clock, so late or
    // skipped ticks add no error.
    m_clock.start();
    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(1000);
    connect(m_elapsedTimer, &QTimer::timeout, this, &CWQAudioConManagerWidget::onTimeOut);
    m_elapsedTimer->start();
    showOnline();
}

CWQAudioConManagerWidget::~CWQAudioConManagerWidget() = default;

// Callers test the result for null. The model holds the address of the record's CWQModelRoot part,
// and this reads it back as a CWQModelAudioConMember, so both must share one address: CWQModelRoot
// has to stay the first base.
CWQModelAudioConMember* CWQAudioConManagerWidget::memberAt(int row) const
{
    return reinterpret_cast<CWQModelAudioConMember*>(m_memberModel->getItem(row));
}

void CWQAudioConManagerWidget::showOnline()
{
    lblAudioConOnline->setText(QString::number(m_onlineCount) + tr("person online"));
}

// The cast to CWQModelRoot comes before the conversion to a number, as in fill, because memberAt
// relies on that form. The row refers to the record itself, so a change made through memberAt is
// seen by later readers.
void CWQAudioConManagerWidget::addRow(CWQModelAudioConMember* member)
{
    m_memberModel->insertItem(m_memberModel->rowCount(), quint64(static_cast<CWQModelRoot*>(member)));
}

// Replaces the whole table, and drops the pending members with it. Fields are copied into new
// records, so con may go away after the call, as it does in onNotifyRefresh. The counters are not
// touched: a caller must follow with recount and then updateSummary.
void CWQAudioConManagerWidget::fill(const CWQModelAudioCon* con, const QVariantList& groupMembers)
{
    m_pendingMembers.clear();
    m_memberModel->removeRows(0, m_memberModel->rowCount());
    QList<CKLModelConvGroupMember> known;
    for (const QVariant& value : groupMembers)
        known.append(value.value<CKLModelConvGroupMember>());
    for (const CWQModelAudioConMember* source : con->conMemberList) {
        if (!source)
            continue;
        auto* member = new CWQModelAudioConMember;
        member->name = source->name;
        member->userUniId = source->userUniId;
        member->status = source->status;
        member->moderator = source->moderator;
        member->muteStatus = source->muteStatus;
        member->id = source->id;
        member->hangs = source->hangs;
        member->phoneNumber = source->phoneNumber;
        // A group card with the same userUniId replaces the name and supplies photo and position.
        // A used card is removed, which shortens the search for later members; the loop must end
        // there, since the indexes have shifted.
        for (int i = 0; i < known.size(); ++i) {
            if (known.at(i).userUniId == member->userUniId) {
                member->name = known.at(i).name;
                member->photoResId = known.at(i).photoResId;
                member->position = known.at(i).position;
                known.removeAt(i);
                break;
            }
        }
        // Moderators go on top and the others keep their order: A, B, C with B as moderator become
        // B, A, C. Of two moderators the later one ends up first.
        if (member->moderator == 1)
            m_memberModel->insertItem(0, quint64(static_cast<CWQModelRoot*>(member)));
        else
            addRow(member);
    }
}

// Keeps the group dialog id given to the constructor and leaves m_elapsedOffset alone, unlike
// setConferenceInfo. A createWay of 1 counts as created with a group even when the caller passes
// false. A null con leaves the window as it was.
void CWQAudioConManagerWidget::setAudioCon(
    const CWQModelAudioCon* con, const QVariantList& groupMembers, bool createdWithGroup)
{
    if (!con)
        return;
    m_conId = con->id;
    m_createdWithGroup = createdWithGroup || con->createWay == 1;
    m_hasGroup = con->qunId > 0;
    fill(con, groupMembers);
    // The rows say who is in the conference already; the counters follow them.
    recount();
    updateSummary();
}

// Takes up a conference that is already running, so the group dialog id and the elapsed time come
// from its record. A null con changes nothing.
void CWQAudioConManagerWidget::setConferenceInfo(
    const CWQModelAudioCon* con, const QVariantList& groupMembers)
{
    if (!con)
        return;
    m_groupDialogId = CWQCommon::makeGroupDialogId(con->qunId, con->recordDomain);
    m_hasGroup = con->qunId > 0;
    m_conId = con->id;
    // Both times are milliseconds since the epoch. For a conference begun 90000 ms ago the offset
    // is 90000; when m_clock reads 5000, onTimeOut shows 95 seconds as "01:35".
    m_elapsedOffset = QDateTime::currentMSecsSinceEpoch() - con->startTime;
    // The flag is only raised here, so a true value set earlier by setAudioCon survives.
    if (con->createWay == 1)
        m_createdWithGroup = true;
    fill(con, groupMembers);
    recount();
    updateSummary();
}

// Server events name a member by id, while rows change whenever fill rebuilds the table, so the
// row is looked up anew each time. The result is -1 when no row has the id.
int CWQAudioConManagerWidget::rowOf(qint64 memberId) const
{
    for (int row = 0; row < m_memberModel->rowCount(); ++row)
        if (memberAt(row) && memberAt(row)->id == memberId)
            return row;
    return -1;
}

// Counts from the rows afresh instead of adjusting the old numbers. Only status 3 is online, and a
// moderator's mute is left out, so that m_mutedCount can be compared with the online members who
// are not moderators. A moderator and three others at status 3, one of those muted, plus one
// member at status 2 give 4 online, 1 moderator and 1 muted.
void CWQAudioConManagerWidget::recount()
{
    m_onlineCount = m_mutedCount = m_onlineModeratorCount = 0;
    for (int row = 0; row < m_memberModel->rowCount(); ++row) {
        const CWQModelAudioConMember* member = memberAt(row);
        if (!member || member->status != 3)
            continue;
        ++m_onlineCount;
        if (member->moderator == 1)
            ++m_onlineModeratorCount;
        else if (member->muteStatus == 1)
            ++m_mutedCount;
    }
}

// Shows the record in the row's widget. A row that has no widget is skipped; its record already
// holds the new values.
void CWQAudioConManagerWidget::refreshRow(int row)
{
    const CWQModelAudioConMember* member = memberAt(row);
    auto* widget
        = qobject_cast<CWQConManagerItemWidget*>(tvAudioCon->indexWidget(m_memberModel->index(row, 0)));
    if (member && widget)
        widget->setMemberStatus(member->status, member->muteStatus, member->hangs);
}

// Turns an event into new field values, then updates the row and the sums. Unknown events and ids
// without a row are ignored. MemberEnter on a member at status 2 sets 3 and raises the online
// count by one; the same event again finds 3 already there and stops.
void CWQAudioConManagerWidget::applyMemberEvent(qint64 memberId, const QString& event)
{
    struct Change {
        const char* event;
        int status;
        int muteStatus;
        int hangs;
    };
    // The numbers are the new status, muteStatus and hangs, where -1 leaves a field as it is.
    // MemberMuted therefore keeps the status, and MemberLeave sets status 1 but keeps the mute and
    // the raised hand.
    static const Change changes[] = { { "InviteCalling", 2, -1, -1 }, { "InviteFailure", 0, -1, -1 },
        { "InviteCancel", 4, -1, -1 }, { "MemberEnter", 3, -1, -1 }, { "MemberLeave", 1, -1, -1 },
        { "MemberKicked", 1, -1, -1 }, { "MemberMuted", -1, 1, -1 }, { "MemberUnMuted", -1, 0, -1 },
        { "MemberHandsUp", -1, -1, 1 }, { "MemberHandsDown", -1, -1, 0 } };
    const Change* change = nullptr;
    for (const Change& candidate : changes)
        if (event == QLatin1String(candidate.event))
            change = &candidate;
    const int row = rowOf(memberId);
    if (!change || row < 0)
        return;
    // Only a real change of a listed member moves the counters, so a repeated or late
    // event cannot make them drift.
    CWQModelAudioConMember* member = memberAt(row);
    bool changed = false;
    const auto apply = [&changed](qint32& field, int value) {
        if (value != -1 && field != value) {
            field = value;
            changed = true;
        }
    };
    apply(member->status, change->status);
    apply(member->muteStatus, change->muteStatus);
    apply(member->hangs, change->hangs);
    if (!changed)
        return;
    refreshRow(row);
    recount();
    updateSummary();
}

// Changes the look only and sends nothing. setChecked does not emit clicked, so updateSummary can
// call this without triggering a request to the server.
void CWQAudioConManagerWidget::setSilentLook(bool checked)
{
    btnAudioConAllSilent->setChecked(checked);
    btnAudioConAllSilent->setIcon(QIcon(checked ? QStringLiteral(":/images/meeting_qxqbjy.png")
                                                : QStringLiteral(":/images/meeting_qbjy.png")));
    btnAudioConAllSilent->setText(checked ? tr("Cancel all mute") : tr("all mute"));
}

// Works from the counters, so recount must run first. Call All is enabled while at least one row
// is not online.
void CWQAudioConManagerWidget::updateSummary()
{
    showOnline();
    btnAudioConGroupCall->setEnabled(m_onlineCount < m_memberModel->rowCount());
    const int others = m_onlineCount - m_onlineModeratorCount;
    // With only moderators online there is nobody to mute, so the button is disabled and keeps its
    // last look.
    if (others <= 0) {
        btnAudioConAllSilent->setEnabled(false);
        return;
    }
    btnAudioConAllSilent->setEnabled(true);
    // The look flips only at the two ends. With three others online it turns to cancelling when
    // all three are muted and turns back when none is; with one or two muted it stays as it is, so
    // single mutes do not make it jump.
    if (btnAudioConAllSilent->isChecked() && m_mutedCount == 0)
        setSilentLook(false);
    else if (!btnAudioConAllSilent->isChecked() && m_mutedCount == others)
        setSilentLook(true);
}

// Hours appear only once there is one: 3599 gives "59:59" and 3600 gives "01:00:00".
QString CWQAudioConManagerWidget::elapsedText(qint64 seconds)
{
    const QTime time = QTime(0, 0, 0).addSecs(int(seconds));
    return time.toString(seconds < 3600 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

// Both parts are milliseconds, and the division drops the remainder: 95999 still shows as 95
// seconds.
void CWQAudioConManagerWidget::onTimeOut()
{
    lblAudioConTime->setText(elapsedText((m_clock.elapsed() + m_elapsedOffset) / 1000));
}

// The picker gets the userUniId of each row whatever its status, so members who have left or not
// yet answered are in the list too. The conference id goes along in the map.
void CWQAudioConManagerWidget::on_btnAudioConAddMember_clicked()
{
    QStringList present;
    for (int row = 0; row < m_memberModel->rowCount(); ++row)
        if (const CWQModelAudioConMember* member = memberAt(row))
            present.append(member->userUniId);
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqOrg* org = services->org())
        org->queryModifiedStruct(services->currentPlatId());
    CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickConferenceMembers, present, m_groupDialogId,
        { { QStringLiteral("conId"), m_conId } }, 0, true);
}

// The module gets copies, so the table's own records are not handed out. The rows are then marked
// as being called at once, without waiting for the server, and later events move them on. Without
// a module neither happens, so no row shows a call that was not sent.
void CWQAudioConManagerWidget::inviteCopies(const QList<const CWQModelAudioConMember*>& members)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    CWQModuleReqAudio* module = services->audio();
    if (!module || members.isEmpty())
        return;
    LIST_AudioCon_Member copies;
    // The ids are gathered before the request, so the loop after it does not need the member
    // pointers, which would dangle if the table were refilled in between.
    QList<qint64> ids;
    for (const CWQModelAudioConMember* member : members) {
        copies.append(new CWQModelAudioConMember(*member));
        ids.append(member->id);
    }
    module->inviteAudioConMember(services->currentPlatId(), m_conId, copies, 1);
    for (qint64 id : ids)
        applyMemberEvent(id, QStringLiteral("InviteCalling"));
}

// Invites each member who is not at status 3, which includes those already being called; their
// rows stay at status 2. It is also the retry after ConferenceCallFailed.
void CWQAudioConManagerWidget::on_btnAudioConGroupCall_clicked()
{
    QList<const CWQModelAudioConMember*> absent;
    for (int row = 0; row < m_memberModel->rowCount(); ++row)
        if (const CWQModelAudioConMember* member = memberAt(row); member && member->status != 3)
            absent.append(member);
    inviteCopies(absent);
}

// Sends the end only once the user agrees, and leaves the window open. m_endRequested is kept for
// ConferenceDestroy, which offers to dismiss the group only if the end was asked for here.
// m_endAnswerDue lets onNotifyRefresh take a failed control answer as the refusal of this request.
void CWQAudioConManagerWidget::confirmEnd(const QString& text)
{
    // The window closes itself (deleteLater) on the conference's end, and the box goes with it.
    CWQGroupServices::instance()->messageBox(QString(), text, true, this, [this] {
        CWQGroupServices* services = CWQGroupServices::instance();
        m_endRequested = true;
        if (CWQModuleReqAudio* module = services->audio()) {
            // Set before the request goes out, so an answer that arrives within the call already
            // finds it.
            m_endAnswerDue = true;
            module->audioConControl(services->currentPlatId(), m_conId, QStringLiteral("end"));
        }
    });
}

void CWQAudioConManagerWidget::on_btnAudioConEndConference_clicked()
{
    confirmEnd(tr("Are you sure to end audio conference?"));
}

// Closes at once when there is nothing to end or no way to ask for it: no conference is set, the
// client is offline, or the time label is hidden because the conference is over.
void CWQAudioConManagerWidget::on_btnAudioConClose_clicked()
{
    // The user runs the conference: leaving it ends it for everybody, so the question says so.
    // The window stays until the server ends the conference, which may offer to dismiss its
    // group, or refuses, which is told.
    if (m_conId == 0 || m_offline || !lblAudioConTime->isVisible())
        close();
    else
        confirmEnd(
            tr("Leaving ends the audio conference for everybody. Are you sure to end audio conference?"));
}

// Puts the window back to a running conference, so the end can be asked for again. Clearing
// m_endRequested matters: if the conference ends later for another reason, dismissing the group
// must not be offered.
void CWQAudioConManagerWidget::endRefused(const QString& statDesc)
{
    m_endAnswerDue = false;
    m_endRequested = false;
    CWQGroupServices::instance()->messageBox(QString(),
        statDesc.isEmpty() ? tr("The audio conference could not be ended.") : statDesc, false, this);
}

// Reached when the server answers kNoSuchConference to an end or a query, or when a query returns
// a record that is not at status 1. Once m_gone is set, onNotifyRefresh drops whatever follows, so
// the end is told only once.
void CWQAudioConManagerWidget::conferenceGone()
{
    // The server no longer runs it (ended while the client was away, or the server restarted):
    // nothing in the window can act on it any more, and a new conference waits for it to go.
    m_gone = true;
    m_endAnswerDue = false;
    m_elapsedTimer->stop();
    lblAudioConTime->hide();
    lblAudioConOnline->setText(tr("Conference is ended"));
    // Told apart from the window, which closes now.
    CWQGroupServices::instance()->messageBox(QString(), tr("The audio conference has ended."), false, qApp);
    close();
}

// The text lasts until showOnline writes the count over it.
void CWQAudioConManagerWidget::queryFailed(const QString& statDesc)
{
    // The conference may still run: the window stays usable and says so until its next event.
    lblAudioConOnline->setText(statDesc.isEmpty()
            ? tr("The conference could not be checked")
            : tr("The conference could not be checked: %1").arg(statDesc));
}

// Qt has toggled the button before clicked arrives, so checked is the new state, and true asks for
// mute. The rows are not changed here: they follow the MemberMuted and MemberUnMuted events, after
// which updateSummary compares the look with the count.
void CWQAudioConManagerWidget::on_btnAudioConAllSilent_clicked(bool checked)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqAudio* module = services->audio())
        module->batchAudioConMemberControl(
            services->currentPlatId(), m_conId, checked ? QStringLiteral("mute") : QStringLiteral("unmute"));
    setSilentLook(checked);
}

// Type 0 is the call button, whose action depends on the member's status: 3 is kicked, 2 is hung
// up and the rest are invited. Another type is the mute button, which on a moderator's row asks
// about ending the conference instead.
void CWQAudioConManagerWidget::on_btnMemberControl_clicked(int type, QModelIndex index)
{
    CWQModelAudioConMember* member = index.isValid() ? memberAt(index.row()) : nullptr;
    if (!member)
        return;
    CWQGroupServices* services = CWQGroupServices::instance();
    CWQModuleReqAudio* module = services->audio();
    const quint64 uPlatId = services->currentPlatId();
    if (type == 0) {
        if (member->status == 3 && module) {
            module->audioConMemberControl(uPlatId, m_conId, member->id, QStringLiteral("kick"));
        } else if (member->status == 2 && module) {
            module->audioConMemberControl(uPlatId, m_conId, member->id, QStringLiteral("hangup"));
            // Hanging up on a moderator counts as asking for the end, so a ConferenceDestroy that
            // follows can offer to dismiss the group.
            if (member->moderator == 1)
                m_endRequested = true;
        } else if (member->status != 2 && member->status != 3) {
            // Members end up here with 0 after a failed invitation, 1 after leaving or 4 after a
            // cancelled call.
            inviteCopies({ member });
        }
        return;
    }
    if (member->moderator == 1)
        confirmEnd(
            tr("Leaving ends the audio conference for everybody. Are you sure to end audio conference?"));
    else if (module)
        module->audioConMemberControl(uPlatId, m_conId, member->id,
            member->muteStatus == 1 ? QStringLiteral("unmute") : QStringLiteral("mute"));
}

// The phone number is the key, and a number that already has a row is skipped. Each new row is
// added before the next map is read, so a number that comes twice in the list still gives one row.
// The sums are renewed because more rows can enable Call All.
void CWQAudioConManagerWidget::addInvitedMembers(const QVariantList& maps)
{
    for (const QVariant& value : maps) {
        const QVariantMap map = value.toMap();
        const QString phone = map.value(QStringLiteral("phoneNumber")).toString();
        bool listed = false;
        for (int row = 0; row < m_memberModel->rowCount() && !listed; ++row)
            listed = memberAt(row) && memberAt(row)->phoneNumber == phone;
        if (listed)
            continue;
        auto* member = new CWQModelAudioConMember;
        member->fromMap(map);
        addRow(member);
    }
    recount();
    updateSummary();
}

// Takes the cards of people added to the group. A card whose userUniId has a row updates that row
// in place. Without a row there is no conference member id yet, and rowOf could not find the
// member, so the card waits in m_pendingMembers until a member event brings the id.
void CWQAudioConManagerWidget::applyMemberCards(const QVariantList& maps)
{
    for (const QVariant& value : maps) {
        CKLModelOrgMember card;
        card.fromMap(value.toMap());
        bool found = false;
        for (int row = m_memberModel->rowCount() - 1; row >= 0 && !found; --row) {
            CWQModelAudioConMember* member = memberAt(row);
            if (!member || member->userUniId != card.userUniId)
                continue;
            found = true;
            member->name = card.name;
            member->photoResId = card.photoResId;
            member->position = card.position;
            if (auto* widget = qobject_cast<CWQConManagerItemWidget*>(
                    tvAudioCon->indexWidget(m_memberModel->index(row, 0))))
                widget->setBaseInfo(member->name, member->position, member->photoResId, member->moderator);
        }
        if (found)
            continue;
        auto* pending = new CWQModelAudioConMember;
        pending->name = card.name;
        pending->userUniId = card.userUniId;
        pending->photoResId = card.photoResId;
        pending->position = card.position;
        // The login name is kept as the phone number because onNotifyRefresh finds the pending
        // entry by comparing it with the event's phoneNumber.
        pending->phoneNumber = card.loginName;
        m_pendingMembers.append(pending);
    }
}

// Only ConferenceCallFailed and ConferenceDestroy change anything; the other events are logged.
void CWQAudioConManagerWidget::handleConferenceEvent(const QString& event)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (event == QLatin1String("ConferenceCallFailed")) {
        // Agreeing calls all absent members again. Declining leads to the usual question about
        // ending, so the conference is not ended by this answer alone.
        services->messageBox(
            QString(), tr("AudioCon Call failed, try again?"), true, this,
            [this] { on_btnAudioConGroupCall_clicked(); }, [this] { on_btnAudioConEndConference_clicked(); });
    } else if (event == QLatin1String("ConferenceDestroy")) {
        qCDebug(lcGroups) << "audio conference Destroy";
        lblAudioConOnline->setText(tr("Conference is ended"));
        m_elapsedTimer->stop();
        lblAudioConTime->hide();
        m_endAnswerDue = false;
        // The question about the group needs all three: a conference created with a group, a group
        // id above 0, and an end asked for in this window. If the server ends the conference
        // unasked, the window closes without a question.
        if (!m_createdWithGroup || !m_hasGroup || !m_endRequested) {
            CWQRetire::close(this);
            return;
        }
        // The window waits for the answer, so the question has somewhere to come from.
        const QString groupDialogId = m_groupDialogId;
        // Both answers close the window, and agreeing first asks the server to dismiss the group.
        // The dialog id is captured by value, so it names the group as it was when the conference
        // ended.
        services->messageBox(
            QString(), tr("Whether to dismiss the meeting group"), true, this,
            [this, groupDialogId] {
                CWQGroupServices* services = CWQGroupServices::instance();
                if (CWQModuleReqConvGroup* module = services->convGroup())
                    module->dismissConvGroup(services->currentPlatId(), groupDialogId);
                close();
            },
            [this] { close(); });
    } else if (event == QLatin1String("ConferenceCreate")) {
        qCDebug(lcGroups) << "audio conference Create";
    } else if (event == QLatin1String("ConferenceRunning")) {
        qCDebug(lcGroups) << "audio conference Running";
    } else if (event == QLatin1String("ConferenceStopped")) {
        qCDebug(lcGroups) << "audio conference Stopped";
    }
}

// The order of the tests matters. A refused end and a failed query are handled before the general
// statCode test, which would drop them. Added group members come before the conId test, because
// that notification names a dialog and not a conference. What is left must be a success for this
// conference.
void CWQAudioConManagerWidget::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQGroupServices::instance()->currentPlatId() || retData.isEmpty() || m_conId == 0)
        return;
    if (m_gone)
        return;
    if (type == WQNR::NOTIFY_REFRESH_AUDIO_CON_CONTROL && statCode != 0 && m_endAnswerDue) {
        // A refusal need not name the conference: the one end asked for is the one refused.
        const qint64 conId = retData.value(QStringLiteral("conId")).toLongLong();
        if (conId != 0 && conId != m_conId)
            return;
        if (statCode == kNoSuchConference)
            conferenceGone();
        else
            endRefused(statDesc);
        return;
    }
    // Unlike a refused end, a failed query has to name this conference: the launcher asks for
    // conferences by id too, so the failure may concern another one.
    if (type == WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID && statCode != 0) {
        if (retData.value(QStringLiteral("conId")).toLongLong() != m_conId)
            return;
        if (statCode == kNoSuchConference)
            conferenceGone();
        else
            queryFailed(statDesc);
        return;
    }
    if (statCode != 0)
        return;
    if (type == WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER) {
        const QVariantList cards = retData.value(QStringLiteral("membersList")).toList();
        if (retData.value(QStringLiteral("dialogId")).toString() == m_groupDialogId && !cards.isEmpty())
            applyMemberCards(cards);
        return;
    }
    if (retData.value(QStringLiteral("conId")).toLongLong() != m_conId)
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID: {
        CWQModelAudioCon con;
        con.fromMap(retData.value(QStringLiteral("audioCon")).toMap());
        // Status 1 rebuilds the table from the server's state, which also makes up for events
        // missed while offline. A record with another status means the conference has ended, and
        // the user is told. An answer without a record closes the window with no message.
        if (con.status == 1) {
            fill(&con, retData.value(QStringLiteral("qunMemberList")).toList());
            recount();
            updateSummary();
        } else if (retData.contains(QStringLiteral("audioCon"))) {
            conferenceGone();
        } else {
            CWQRetire::close(this);
        }
        break;
    }
    case WQNR::NOTIFY_REFRESH_INVITE_AUDIO_CON_MEMBER:
        // inviteCopies sends its invitations with 1, for members who already have rows, and an
        // answer with opCode 1 adds none. Other answers may bring members who are new to the
        // table.
        if (retData.value(QStringLiteral("opCode")).toInt() == 1)
            qCDebug(lcGroups) << "Invite audio con members of group";
        else
            addInvitedMembers(retData.value(QStringLiteral("conMemberList")).toList());
        break;
    case WQNR::NOTIFY_REFRESH_AUDIO_CON_CONTROL:
        // The server accepted the end, so no refusal is awaited any more. The window itself stays
        // until ConferenceDestroy arrives.
        if (retData.value(QStringLiteral("opcode")).toString() == QLatin1String("end")) {
            m_onlineCount = 0;
            m_endAnswerDue = false;
        }
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT:
        handleConferenceEvent(retData.value(QStringLiteral("event")).toString());
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_MEMBER_EVENT: {
        const qint64 memberId = retData.value(QStringLiteral("memberId")).toLongLong();
        const QString phone = retData.value(QStringLiteral("phoneNumber")).toString();
        // A pending card becomes a row once an event brings its member id. This has to come before
        // applyMemberEvent, which finds rows by id and would otherwise ignore the event. takeAt
        // gives up the list's ownership, and release passes the record on to the row.
        for (int i = 0; i < m_pendingMembers.size(); ++i) {
            if (m_pendingMembers.at(i)->phoneNumber != phone)
                continue;
            std::unique_ptr<CWQModelAudioConMember> member = m_pendingMembers.takeAt(i);
            member->id = memberId;
            addRow(member.release());
            break;
        }
        applyMemberEvent(memberId, retData.value(QStringLiteral("event")).toString());
        break;
    }
    default:
        break;
    }
}

// Disabling the table also disables the row widgets inside it, so their call and mute buttons stop
// working too.
void CWQAudioConManagerWidget::setControlsEnabled(bool enabled)
{
    tvAudioCon->setEnabled(enabled);
    audioConBottomWidget->setEnabled(enabled);
    btnAudioConAddMember->setEnabled(enabled);
}

// A status other than online counts as offline. Other platforms are ignored, except while the
// program is quitting, when a status from any of them is accepted.
void CWQAudioConManagerWidget::onNotifyUserStatus(
    qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString&)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (uPlatId != services->currentPlatId() && !services->isQuitting())
        return;
    if (userStatus == WQ::WQUserOnline) {
        // Only a return from offline needs work; a repeated online status sends no query.
        if (!m_offline)
            return;
        m_offline = false;
        // Events may have been missed in the meantime, so the conference is asked for again. The
        // answer refills the table, or closes the window if the conference is over.
        if (CWQModuleReqAudio* module = services->audio())
            module->queryAudioConById(uPlatId, m_conId, 0);
        setControlsEnabled(true);
        return;
    }
    lblAudioConOnline->setText(tr("Already offline"));
    m_offline = true;
    // The close button stays usable: the user can always leave the window.
    setControlsEnabled(false);
}
