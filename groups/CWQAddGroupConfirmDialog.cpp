/*
 * Shows an invitation to a group, with the group's name and members, and sends the user's answer.
 * The members come from the local store as copies in a table model, and the delegate builds one
 * widget for each row. An answer goes out through the group module, and both buttons stay disabled
 * until a matching notification or the timer ends the wait. m_pendingReply holds the code being
 * waited for and is set to -1 when the wait ends. Success closes the dialog, while a failure shows
 * a message and lets the user answer again.
 */
#include "groups/CWQAddGroupConfirmDialog.h"

#include "groups/CWQGroupFrame.h"
#include "groups/CWQGroupServices.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CKLModelConvGroup.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQTableModel.h"
#include "store/CKLConvGroupDB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

CWQLabel* rowLabel(QWidget* parent, const QString& name, int maxWidth)
{
    auto* label = new CWQLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSizeF(9.75);
    label->setFont(font);
    // A width of 0 means no limit, and then the text is not elided either.
    if (maxWidth > 0) {
        label->setMaximumWidth(scaledPixels(maxWidth));
        label->m_elideMode = Qt::ElideRight;
    }
    return label;
}

} // namespace

CWQConfirmItemWidget::CWQConfirmItemWidget()
{
    setFixedSize(scaledPixels(320), scaledPixels(60));
    auto* hlMain = new QHBoxLayout(this);
    hlMain->setSpacing(scaledPixels(10));
    // The margins of 10 above and below and the 40 high picture fill the row's height of 60
    // exactly.
    hlMain->setContentsMargins(scaledPixels(15), scaledPixels(10), 0, scaledPixels(10));
    btnConfirmHeadImg = new CWQButtonResImage(this);
    btnConfirmHeadImg->setFixedSize(scaledPixels(40), scaledPixels(40));
    btnConfirmHeadImg->m_defaultPicture = QStringLiteral(":/images/chat_persional.png");
    btnConfirmHeadImg->setOption(CWQButtonImage::OptDirectDefault, true);
    hlMain->addWidget(btnConfirmHeadImg);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    lblConfirmMemberName = rowLabel(this, QStringLiteral("lblConfirmMemberName"), 160);
    top->addWidget(lblConfirmMemberName);
    lblConfirmRole = rowLabel(this, QStringLiteral("lblConfirmRole"), 0);
    top->addWidget(lblConfirmRole);
    top->addStretch(1);
    column->addLayout(top);
    // Left margin 15, picture 40, spacing 10 and these 240 come to 305, which fits the row's width
    // of 320.
    lblConfirmPosInfo = rowLabel(this, QStringLiteral("lblConfirmPosInfo"), 240);
    column->addWidget(lblConfirmPosInfo);
    hlMain->addLayout(column, 1);
}

void CWQConfirmItemWidget::setMemberData(const QString& name, const QString& photoResId, int registered,
    int status, int sequence, const QString& position)
{
    btnConfirmHeadImg->setResId(photoResId, QStringLiteral("_96"));
    // Not being registered outranks an open invitation: a member with registered 0 gets mark 1
    // even if the status is invitation. A registered member gets 2 while invited and 0 otherwise.
    btnConfirmHeadImg->m_statusMark = registered == 0 ? 1 : (status == WQ::MEMBER_STATUS_INVITATION ? 2 : 0);
    CWQLabel::showName(lblConfirmMemberName, name);
    CWQLabel::showName(lblConfirmPosInfo, position);
    // The creator's role has its own colour, so this case returns before the grey shared by the
    // other roles is set.
    if (sequence == WQ::GROUPMEMBER_CREATOR) {
        lblConfirmRole->setText(tr("creator"));
        lblConfirmRole->setStyleSheet(QStringLiteral("color:#476294;"));
        return;
    }
    lblConfirmRole->setStyleSheet(QStringLiteral("color:#9ea7af;"));
    if (sequence == WQ::GROUPMEMBER_MANAGER)
        lblConfirmRole->setText(tr("manager"));
    else if (sequence == WQ::GROUPMEMBER_ME)
        lblConfirmRole->setText(tr("me"));
    else
        lblConfirmRole->hide();
}

QSize CWQConfirmItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // This size, the fixed size of the row widget and the table's section height have to be
    // changed together, or rows are cut off or leave gaps.
    return QSize(scaledPixels(320), scaledPixels(60));
}

QWidget* CWQConfirmItemDelegate::createItemWidget(const QModelIndex& index) const
{
    const auto* member = CWQTableModel::recordOf<CKLModelConvGroupMember>(index);
    // An index without a record gets no widget.
    if (!member)
        return nullptr;
    auto* row = new CWQConfirmItemWidget;
    row->setMemberData(member->name, member->photoResId, member->registered, member->status, member->sequence,
        member->position);
    return row;
}

CWQAddGroupConfirmDialog::CWQAddGroupConfirmDialog(
    const QString& dialogId, const QString& groupName, QWidget* parent)
    : CWQMovedDialog(parent)
    , m_dialogId(dialogId)
    , m_groupName(groupName)
{
    setFixedSize(scaledPixels(320), scaledPixels(500));
    m_lblTitle->setText(tr("Confirm window"));
    m_lblTitle->setVisible(true);
    m_btnMin->hide();
    m_btnMax->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQAddGroupConfirmDialogBg"));
    auto* main = setupGroupFrame(this);
    main->setSpacing(0);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(scaledPixels(5));
    nameRow->setContentsMargins(scaledPixels(15), 0, 0, 0);
    auto* caption = new QLabel(tr("GroupName"), m_frameWidget);
    QFont captionFont = caption->font();
    captionFont.setPointSizeF(10.5);
    caption->setFont(captionFont);
    nameRow->addWidget(caption);
    lblConfirmGroupName = new CWQLabel(m_frameWidget);
    lblConfirmGroupName->setObjectName(QStringLiteral("lblConfirmGroupName"));
    lblConfirmGroupName->m_elideMode = Qt::ElideRight;
    lblConfirmGroupName->setMaximumWidth(scaledPixels(220));
    CWQLabel::showName(lblConfirmGroupName, m_groupName);
    nameRow->addWidget(lblConfirmGroupName);
    nameRow->addStretch(1);
    nameRow->addSpacing(0);
    // A layout can not be given a fixed height, so the name row sits in a widget of its own that
    // can.
    auto* nameBox = new QWidget(m_frameWidget);
    nameBox->setFixedHeight(scaledPixels(40));
    nameBox->setLayout(nameRow);
    main->addWidget(nameBox);

    tvConfirmGroupMember = new QTableView(m_frameWidget);
    tvConfirmGroupMember->setObjectName(QStringLiteral("tvConfirmGroupMember"));
    tvConfirmGroupMember->setFocusPolicy(Qt::NoFocus);
    tvConfirmGroupMember->setFrameShape(QFrame::NoFrame);
    tvConfirmGroupMember->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tvConfirmGroupMember->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvConfirmGroupMember->setSelectionMode(QAbstractItemView::NoSelection);
    tvConfirmGroupMember->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tvConfirmGroupMember->horizontalHeader()->hide();
    tvConfirmGroupMember->verticalHeader()->hide();
    tvConfirmGroupMember->verticalHeader()->setDefaultSectionSize(scaledPixels(60));
    tvConfirmGroupMember->setStyleSheet(
        QStringLiteral("QTableView {background-color: #ffffff;gridline-color:#cbd0d3;"
                       "border: 0px solid red;border-bottom: 1px solid #cbd0d3;}"));
    m_model = new CWQTableModel(tvConfirmGroupMember);
    tvConfirmGroupMember->setModel(m_model);
    // Set after the model, because the header has no column to resize before that. The width
    // equals the dialog's, and with the horizontal scroll bar off anything wider would be out of
    // reach.
    tvConfirmGroupMember->setColumnWidth(0, scaledPixels(320));
    tvConfirmGroupMember->setItemDelegate(new CWQConfirmItemDelegate(tvConfirmGroupMember));
    main->addWidget(tvConfirmGroupMember, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scaledPixels(5));
    buttons->setContentsMargins(0, scaledPixels(10), scaledPixels(15), scaledPixels(10));
    buttons->addStretch(1);
    btnConfirmAccept = new QPushButton(tr("Accept"), m_frameWidget);
    btnConfirmAccept->setObjectName(QStringLiteral("btnConfirmAccept"));
    btnConfirmAccept->setFixedSize(scaledPixels(80), scaledPixels(25));
    buttons->addWidget(btnConfirmAccept);
    btnConfirmReject = new QPushButton(tr("Ignore"), m_frameWidget);
    btnConfirmReject->setObjectName(QStringLiteral("btnConfirmReject"));
    btnConfirmReject->setFixedSize(scaledPixels(80), scaledPixels(25));
    buttons->addWidget(btnConfirmReject);
    main->addLayout(buttons);

    connect(btnConfirmAccept, &QPushButton::clicked, this,
        &CWQAddGroupConfirmDialog::on_btnConfirmAccept_clicked);
    connect(btnConfirmReject, &QPushButton::clicked, this,
        &CWQAddGroupConfirmDialog::on_btnConfirmReject_clicked);
    // The notify centre serves the whole application, so the slot has to pick out the one
    // notification that answers this dialog.
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQAddGroupConfirmDialog::onNotifyRefresh);
    m_answerWait = new QTimer(this);
    m_answerWait->setSingleShot(true);
    connect(m_answerWait, &QTimer::timeout, this, [this] {
        // A timeout counts only while an answer is awaited. The empty text makes answerFailed use
        // its own message.
        if (m_pendingReply >= 0)
            answerFailed(QString());
    });
    // Comes last because it fills the model created above.
    loadGroupMembers();
}

CWQAddGroupConfirmDialog::~CWQAddGroupConfirmDialog() = default;

QString CWQAddGroupConfirmDialog::positionOf(const QString& branchPath)
{
    // The position is the last part of the path: "Head-Sales-Clerk" gives "Clerk", and a path
    // without a dash is returned whole.
    return branchPath.isEmpty() ? QString() : branchPath.section(QLatin1Char('-'), -1);
}

void CWQAddGroupConfirmDialog::loadGroupMembers()
{
    // Emptying the model first keeps a repeated load from listing the members twice.
    m_model->removeRows(0, m_model->rowCount());
    CWQGroupServices* services = CWQGroupServices::instance();
    const std::unique_ptr<CKLModelConvGroup> group(
        CKLConvGroupDB::getGroupInfo(services->currentPlatId(), m_dialogId));
    // If the group is not in the store the list stays empty, but the invitation can still be
    // answered.
    if (!group)
        return;
    const QString self = services->currentUserUniId();
    for (const CKLModelConvGroupMember* stored : group->members) {
        // The group is freed when this method returns, so the rows get their own member records
        // instead of pointers into it.
        auto* member = new CKLModelConvGroupMember;
        member->name = stored->name;
        member->photoResId = stored->photoResId;
        member->userUniId = stored->userUniId;
        member->roleCode = stored->roleCode;
        member->registered = stored->registered;
        member->status = stored->status;
        // The user's own sequence is replaced, so their row reads "me" even if they are the
        // creator or a manager.
        member->sequence = stored->userUniId == self ? int(WQ::GROUPMEMBER_ME) : stored->sequence;
        member->position = positionOf(stored->branchPath);
        // The user's own row goes to the top and the others follow in stored order: A, me, B
        // becomes me, A, B.
        const int row = member->sequence == WQ::GROUPMEMBER_ME ? 0 : m_model->rowCount();
        // The address is taken from the CWQModelRoot base, which may differ from the member's own
        // address, so a reader has to convert the number back through that same base.
        m_model->insertItem(row, quint64(static_cast<CWQModelRoot*>(member)));
    }
}

void CWQAddGroupConfirmDialog::reply(int code)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    CWQModuleReqConvGroup* module = services->convGroup();
    // Without the module nothing has changed yet, so the buttons stay usable and no wait begins.
    if (!module)
        return;
    // The dialog stays until the server has answered, so that a refusal can be shown. A
    // request that was never sent (the platform gone) has no answer: the wait is bounded by
    // the time a sent request takes to fail on its connection.
    m_pendingReply = code;
    // Remembered because the current platform may be another one by the time the answer arrives.
    m_pendingPlatId = services->currentPlatId();
    // Only one answer can be under way, since m_pendingReply holds a single code.
    btnConfirmAccept->setEnabled(false);
    btnConfirmReject->setEnabled(false);
    const CWQPtclTimings timings = CWQUniPlatManager::connectionTimings();
    // With a request timeout of 30000 ms and a check interval of 5000 ms, for example, the wait is
    // 40000 ms. The doubling is done in 64 bits so that it can not overflow an int before the sum
    // is narrowed for the timer.
    m_answerWait->start(int(timings.requestTimeoutMs + 2 * qint64(timings.checkIntervalMs)));
    // Sent last, so that even a notification raised during the call would find the code and
    // platform it is compared with.
    module->replyInvtation(m_pendingPlatId, m_dialogId, code);
}

void CWQAddGroupConfirmDialog::answerFailed(const QString& statDesc)
{
    // The wait ends before the message is shown, so a late notification or timeout is ignored
    // while it is up. Enabling the buttons lets the user answer again, which starts a new wait.
    m_pendingReply = -1;
    m_answerWait->stop();
    btnConfirmAccept->setEnabled(true);
    btnConfirmReject->setEnabled(true);
    CWQGroupServices::instance()->messageBox(
        tr("Hint"), statDesc.isEmpty() ? tr("The answer could not be sent.") : statDesc, false, this);
}

void CWQAddGroupConfirmDialog::on_btnConfirmAccept_clicked()
{
    // Code 0 accepts and code 1 ignores the invitation. Both are at least 0, which the tests for a
    // running wait rely on.
    reply(0);
}

void CWQAddGroupConfirmDialog::on_btnConfirmReject_clicked()
{
    reply(1);
}

void CWQAddGroupConfirmDialog::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    // Kind, platform, group and answer code must all match the running wait. If accepting timed
    // out and the user then chose to ignore, a late notification for code 0 is dropped because 1
    // is now awaited.
    if (type != WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED || m_pendingReply < 0
        || uPlatId != m_pendingPlatId || retData.value(QStringLiteral("dialogId")).toString() != m_dialogId
        || retData.value(QStringLiteral("reply")).toInt() != m_pendingReply)
        return;
    if (statCode == 0) {
        // The wait is ended before closing, so the timer can not report a failure for an answer
        // that has arrived.
        m_pendingReply = -1;
        m_answerWait->stop();
        CWQRetire::close(this);
        return;
    }
    // Any other status is a refusal; the server's text is shown if it sent one, and the dialog
    // stays open.
    answerFailed(statDesc);
}
