/*
 * Fills one small card from a person's record and keeps it in step with later notifications.
 * loadCard() stores the record, looks the person up among the local contacts and organisation
 * members, and picks which labels and buttons show; onNotifyRefresh() then adjusts the same
 * widgets when a contact is added or deleted or member details arrive. The button slots read the
 * state this leaves behind (m_card, m_contactId, m_needsInvitation), so a card must be loaded
 * before setPopupInfo() shows it. The shared card lives in g_card, while cards made with a parent
 * leave that pointer alone.
 */
#include "contacts/CWQContactMicroDetailInfoViewEx.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQContactDeleteQuestion.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelOrg.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQRetire.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
// A plain pointer, cleared by destroy() and by the destructor. It can still point at a card that
// has been retired but not yet deleted, which is why instance() and exists() test for both.
CWQContactMicroDetailInfoViewEx* g_card = nullptr;
const QString kLineStyle = QStringLiteral("QLabel{color:#373a3d;background-color:#F0F7FF;padding-top: 0px;}");
const QString kButtonStyle = QStringLiteral(
    "QPushButton{border-color:rgb(88,115,179);border-radius:3px;background-color:rgb(88,115,179);color:#"
    "ffffffff;}QPushButton:hover{background-color:rgb(91,119,169);}QPushButton:pressed{background-color:rgb("
    "17,"
    "53,118);}");

quint64 platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

// Names and departments come from data, so the line is plain text: markup in them is shown as
// typed. The fixed width gives the right-hand elision a limit to cut at.
CWQLabel* detailLine(QWidget* parent)
{
    auto* line = new CWQLabel(parent);
    line->setTextFormat(Qt::PlainText);
    line->setFixedWidth(scaledPixels(270));
    line->setMaximumWidth(scaledPixels(270));
    line->m_elideMode = Qt::ElideRight;
    line->setStyleSheet(kLineStyle);
    line->setFont(CWQCardStyle::font(10.5));
    return line;
}

QPushButton* blueButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(scaledPixels(120), scaledPixels(24));
    button->setStyleSheet(kButtonStyle);
    return button;
}
} // namespace

CWQContactMicroDetailInfoViewEx* CWQContactMicroDetailInfoViewEx::instance()
{
    // A retired card still waiting for deletion is replaced, not reused. Its destructor runs later
    // and finds g_card pointing elsewhere, so it leaves the new card registered.
    if (!g_card || CWQRetire::retired(g_card)) {
        g_card = new CWQContactMicroDetailInfoViewEx(nullptr);
        CWQAccountWindows::add(g_card);
    }
    return g_card;
}

bool CWQContactMicroDetailInfoViewEx::exists()
{
    return g_card && !CWQRetire::retired(g_card);
}

void CWQContactMicroDetailInfoViewEx::destroy()
{
    // The pointer is emptied before the card is handed over, so a call to instance() from then on
    // builds a new card even if the old one still exists.
    CWQRetire::later(std::exchange(g_card, nullptr));
}

CWQContactMicroDetailInfoViewEx::CWQContactMicroDetailInfoViewEx(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setFixedSize(scaledPixels(420), scaledPixels(135));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(240, 247, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    // The style sheet's # selector matches this name. Renaming one without the other loses the
    // border image; a selector without the name would let the rule reach the child widgets too.
    setObjectName(QStringLiteral("CWQContactMicroDetailInfoViewEx"));
    setStyleSheet(
        QStringLiteral("#CWQContactMicroDetailInfoViewEx{border-image: url(:/images/card_shadow.png) 0 9 "
                       "12 9;}"));

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, scaledPixels(150));
    grid->setColumnMinimumWidth(1, scaledPixels(270));
    grid->setColumnMinimumWidth(4, scaledPixels(120));
    grid->setRowMinimumHeight(3, scaledPixels(30));

    m_photo = new CWQButtonResImage(this);
    m_photo->setFixedSize(scaledPixels(110), scaledPixels(110));
    m_photo->m_defaultPicture = QStringLiteral(":/images/mycard_icon_big_head.png");
    m_photo->setOption(CWQButtonImage::OptDirectDefault, true);
    grid->addWidget(m_photo, 0, 0, 3, 1);
    m_name = new CWQLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->m_elideMode = Qt::ElideRight;
    m_name->setFixedSize(scaledPixels(300), scaledPixels(35));
    m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_name->setStyleSheet(QStringLiteral("QLabel{color:#373a3d;background-color:#F0F7FF;}"));
    m_name->setFont(CWQCardStyle::font(15));
    grid->addWidget(m_name, 0, 1, 1, 2);
    m_btnAdd = blueButton(tr("Add contact"), this);
    m_btnDelete = blueButton(tr("Delete contact"), this);
    // Add and delete share this cell, so at most one of them may be visible. loadCard(),
    // showRestricted() and onNotifyRefresh() keep to that by switching them as a pair.
    grid->addWidget(m_btnAdd, 0, 4);
    grid->addWidget(m_btnDelete, 0, 4);
    m_branch = detailLine(this);
    grid->addWidget(m_branch, 1, 1, 1, 4);
    m_position = detailLine(this);
    grid->addWidget(m_position, 2, 1, 1, 3);
    m_chat = new CWQButtonResImage(this);
    m_chat->setFixedSize(scaledPixels(25), scaledPixels(30));
    m_chat->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_chat->setImage(CWQCardStyle::picture(QStringLiteral(":/images/icon-chat-normalex.png")));
    m_chat->setToolTip(tr("send MsgTool tip"));
    grid->addWidget(m_chat, 3, 1);
    auto* gap = new QVBoxLayout;
    gap->addStretch();
    grid->addLayout(gap, 3, 2, 1, 3);
    auto* corner = new QHBoxLayout;
    corner->setSpacing(0);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addStretch();
    m_btnMore = new QPushButton(this);
    m_btnMore->setFixedSize(scaledPixels(13), scaledPixels(7));
    m_btnMore->setStyleSheet(QStringLiteral("QPushButton{border-image: url(")
        + ":/images/vkcard_more_normal.png" + ");}QPushButton:hover{border-image: url("
        + ":/images/vkcard_more_hover.png" + ");}QPushButton:pressed{border-image: url("
        + ":/images/vkcard_more_pressed.png" + ");}");
    // A second add button for the restricted layout, in the corner that the "more" button
    // otherwise takes. showRestricted() swaps the two and the normal branch of loadCard() swaps
    // them back.
    m_btnAdd2 = blueButton(tr("Add contact"), this);
    m_btnAdd2->hide();
    corner->addWidget(m_btnMore);
    corner->addWidget(m_btnAdd2);
    grid->addLayout(corner, 3, 4);
    outer->addLayout(grid);

    connect(m_btnAdd, &QPushButton::clicked, this, &CWQContactMicroDetailInfoViewEx::addContact);
    connect(m_btnAdd2, &QPushButton::clicked, this, &CWQContactMicroDetailInfoViewEx::addContact);
    connect(m_btnDelete, &QPushButton::clicked, this, &CWQContactMicroDetailInfoViewEx::delContact);
    connect(m_chat, &QPushButton::clicked, this, &CWQContactMicroDetailInfoViewEx::SendMsg);
    connect(m_btnMore, &QPushButton::clicked, this, &CWQContactMicroDetailInfoViewEx::onShowDetil);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQContactMicroDetailInfoViewEx::onNotifyRefresh);

    // The timer has no parent, so the destructor has to dispose of it. It is not single-shot: once
    // leaveEvent() starts it, it fires every 700 ms until enterEvent() stops it.
    m_hideTimer = new QTimer;
    m_hideTimer->setInterval(700);
    connect(m_hideTimer, &QTimer::timeout, this, &CWQContactMicroDetailInfoViewEx::onTimeout);
}

CWQContactMicroDetailInfoViewEx::~CWQContactMicroDetailInfoViewEx()
{
    m_hideTimer->deleteLater();
    // Only the registered card clears the pointer. A card owned by a menu, or an old card that
    // instance() has already replaced, must not wipe out the current one.
    if (g_card == this)
        g_card = nullptr;
}

QPushButton* CWQContactMicroDetailInfoViewEx::chatButton() const
{
    return m_chat;
}

bool CWQContactMicroDetailInfoViewEx::isSelf(const QString& userUniId) const
{
    return userUniId == CWQBuilder::instance()->getCurrentUserUniId();
}

// Reads m_card, so the record must be stored first. In a cloud organisation the answer is false
// without comparing domains, which means anybody who is not a contact there gets the restricted
// layout.
bool CWQContactMicroDetailInfoViewEx::sameOrganisation() const
{
    return !CWQUtil::isCloudOrg()
        && CWQCommon::domainEquals(CWQBuilder::instance()->getCurrentRecordDomain(), m_card.userUniId);
}

// The layout for a stranger: a grey hint in place of the department and only the second add
// button. loadCard() passes false to hide the position line; a deletion passes true, so the line
// already on the card stays. The grey style remains until loadCard() sets kLineStyle again.
void CWQContactMicroDetailInfoViewEx::showRestricted(bool keepPosition)
{
    m_btnAdd2->show();
    m_branch->setText(tr("need to addcontact"));
    m_branch->setStyleSheet(
        QStringLiteral("QLabel{color:rgb(160,160,160);background-color:#F0F7FF;padding-top: 0px;}"));
    m_chat->hide();
    m_btnAdd->hide();
    m_btnDelete->hide();
    m_btnMore->hide();
    if (!keepPosition)
        m_position->hide();
}

// Works from general to specific: the contact lookup picks the layout, the own-card rule then
// removes buttons, and the member record has the last word on chat and "more". Changing that order
// lets an earlier step undo a later one.
void CWQContactMicroDetailInfoViewEx::loadCard(const CWQModelMicroCard& record)
{
    m_card = record;
    m_card.hideActions = record.hideActions;
    const quint64 uPlatId = platId();
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(uPlatId, m_card.userUniId);
    std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(uPlatId, m_card.userUniId));
    // Zero stands for "not a contact" throughout the class; the visibility rules below and the
    // deletion handling depend on it. The unique_ptr frees the looked-up record when the method
    // ends.
    m_contactId = contact ? contact->id : 0;

    // The card is reused for one person after another, so an empty picture id must clear the
    // previous photo. Repainting is limited to the cases where the picture was cleared or
    // setResId() reports true.
    if (m_card.photoResId.isEmpty()) {
        if (!m_photo->resId().isEmpty()) {
            m_photo->clearImage();
            m_photo->repaint();
        }
    } else if (m_photo->setResId(m_card.photoResId, QStringLiteral("_96"))) {
        m_photo->repaint();
    }
    CWQLabel::showName(m_name, m_card.name);
    m_needsInvitation = true;
    const bool protectedCard = m_card.hideActions;
    // Both conditions are needed. A colleague with contact id 0 still gets department, position
    // and the add button; a contact from elsewhere, say id 57, gets delete and "more" instead,
    // plus chat if registered is not 0 and hideActions is off.
    if (!sameOrganisation() && m_contactId == 0) {
        showRestricted(false);
    } else {
        CWQLabel::showName(m_branch, CWQCommon::removePrefix(m_card.branchPath, m_card.company));
        m_branch->setStyleSheet(kLineStyle);
        CWQLabel::showName(m_position, m_card.position);
        m_position->show();
        m_chat->setVisible(m_card.registered != 0 && m_contactId != 0 && !protectedCard);
        m_btnMore->setVisible(m_contactId != 0 && !protectedCard);
        m_btnAdd2->hide();
        m_btnAdd->setVisible(m_contactId == 0);
        m_btnDelete->setVisible(m_contactId != 0);
    }
    // Runs after either branch, since both may have just shown an add or delete button, and nobody
    // can add or delete themselves.
    if (isSelf(m_card.userUniId))
        hideButtonsForSelf();
    // Comes last because the member's flags replace the chat and "more" visibility set above. That
    // is how a colleague who is not yet a contact can still be offered chat.
    if (sameOrganisation()) {
        std::unique_ptr<CKLModelOrgMember> member(
            CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, m_card.userUniId));
        if (member)
            applyOrgMember(*member);
    }
}

void CWQContactMicroDetailInfoViewEx::hideButtonsForSelf()
{
    m_btnAdd->hide();
    m_btnAdd2->hide();
    m_btnDelete->hide();
}

// Called with the local member record from loadCard() and again with the one carried by a
// notification, so it sets each state afresh and may run repeatedly.
void CWQContactMicroDetailInfoViewEx::applyOrgMember(const CKLModelOrgMember& member)
{
    m_needsInvitation = true;
    if (!sameOrganisation())
        return;
    // Only visibleFlag 0 together with sendPrivateMessage 1 allows adding without an invitation.
    // Flags 0 and 0, or 1 and 1, both leave m_needsInvitation true, and addContact() then sends an
    // invitation.
    m_needsInvitation = !(member.visibleFlag == 0 && member.sendPrivateMessage == 1);
    // hideActions outranks the member's own flags, even on the user's own card. The invitation
    // rule above is still updated first, because the add button is not affected.
    if (m_card.hideActions) {
        m_btnMore->hide();
        m_chat->hide();
        return;
    }
    const bool self = isSelf(member.userUniId);
    m_chat->setVisible(member.canSendMessage() || self);
    // Flags 1 and 2 hide the way to the full card for everyone but the person concerned; any other
    // value shows it, whether or not the member is a contact.
    m_btnMore->setVisible(!((member.visibleFlag == 1 || member.visibleFlag == 2) && !self));
}

void CWQContactMicroDetailInfoViewEx::setPopupInfo()
{
    popupMode = true;
    // The window type has to be saved before the next line replaces it; mousePressEvent() reads it
    // back when the popup is dismissed.
    setProperty("windowType", int(windowFlags() & Qt::WindowType_Mask));
    setWindowFlags(Qt::Popup);
    // The controller's main window, or its sign-in window before there is one.
    QWidget* target = nullptr;
    for (const char* kind : { "CWQMainTabWindow", "CWQLogin" }) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (!target && window->inherits(kind))
                target = window;
    }
    // Stays at the screen origin if neither window exists. Otherwise half the spare width is
    // added: a window at x 100 that is 1000 wide, with a card 420 wide, gives 100 + 580 / 2 = 390.
    QPoint at;
    if (target)
        at = QPoint(target->pos().x() + (target->width() - width()) / 2,
            target->pos().y() + (target->height() - height()) / 2);
    move(at);
    // Kept in global coordinates, because mousePressEvent() tests the global pointer position
    // against it. The show() that follows is required: changing window flags hides a widget.
    setProperty("rect", QRect(at, size()));
    show();
}

void CWQContactMicroDetailInfoViewEx::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Its shadow blends only where a compositor runs: a rim keeps the card apart from a page
    // of the same colour everywhere.
    QPainter painter(this);
    painter.setPen(QColor(0xc7, 0xcb, 0xd2));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the -1 the right and bottom edges would fall outside the card.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A popup also receives presses made outside it. Such a press hides the card and puts the saved
// window type back; a press inside leaves it open. Either way the event goes on to QDialog.
void CWQContactMicroDetailInfoViewEx::mousePressEvent(QMouseEvent* event)
{
    if (popupMode) {
        const QVariant stored = property("rect");
        if (!stored.isValid() || !stored.toRect().contains(event->globalPos())) {
            hide();
            const QVariant type = property("windowType");
            setWindowFlags(type.isValid() ? Qt::WindowFlags(type.toInt()) : Qt::WindowFlags(Qt::Widget));
        }
    }
    QDialog::mousePressEvent(event);
}

void CWQContactMicroDetailInfoViewEx::enterEvent(QEvent* event)
{
    m_pointerInside = true;
    m_hideTimer->stop();
    QDialog::enterEvent(event);
}

void CWQContactMicroDetailInfoViewEx::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    m_hideTimer->start();
    QDialog::leaveEvent(event);
}

// The timeout hides nothing while m_autoHide is false, its initial value. The pointer check covers
// a timeout that comes after the pointer has returned.
void CWQContactMicroDetailInfoViewEx::onTimeout()
{
    if (m_autoHide && !m_pointerInside)
        hide();
}

// Does nothing for a card without a user id, which would give the conversation no target. The map
// carries name and picture along with the id. A card inside a parent, such as a menu, closes that
// parent as well; the shared card has none.
void CWQContactMicroDetailInfoViewEx::SendMsg()
{
    if (m_card.userUniId.isEmpty())
        return;
    hide();
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), m_card.userUniId);
    map.insert(QStringLiteral("dialogType"), int(WQ::WQDILAOG_TYPE_PERSONAL));
    map.insert(QStringLiteral("name"), m_card.name);
    map.insert(QStringLiteral("resId"), m_card.photoResId);
    map.insert(QStringLiteral("isVerified"), false);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        platId(), WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0, m_card.userUniId, map);
    emit jumpToDetailChat();
    if (parentWidget())
        parentWidget()->close();
}

void CWQContactMicroDetailInfoViewEx::onShowDetil()
{
    hide();
    // The same signal as in SendMsg(), without arguments, so a listener learns that the card was
    // left but not which button did it.
    emit jumpToDetailChat();
    if (parentWidget())
        parentWidget()->close();
    CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
    dialog->cardView()->setEmbeddedMode(true);
    dialog->cardView()->showCard(&m_card, CWQContactDetailInfoViewEx::MicroCard);
    dialog->show();
    dialog->raise();
}

// Leaves the buttons as they are: the switch from add to delete happens in onNotifyRefresh() once
// the addition is reported as successful.
void CWQContactMicroDetailInfoViewEx::addContact()
{
    auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
    if (!m_needsInvitation)
        contacts->addTopContact(platId(), m_card.userUniId);
    else if (!m_card.userUniId.isEmpty())
        contacts->inviteContactByUserUniId(
            platId(), m_card.name, m_card.photoResId, m_card.userUniId, QString());
}

void CWQContactMicroDetailInfoViewEx::delContact()
{
    // Not the card's child: a box inside the pop-up would close it.
    const quint64 contactId = m_contactId;
    // The id is captured by value because m_contactId can change while the question is open. If it
    // was asked for 57 and the card has since been loaded for 81, or 57 is already deleted, the
    // check returns false.
    CWQContactDeleteQuestion::ask(nullptr, this, platId(), contactId, m_card.name,
        [this, contactId] { return m_contactId == contactId; });
}

void CWQContactMicroDetailInfoViewEx::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap mapData)
{
    // Notices for another account and failed requests change nothing, so the buttons keep showing
    // the last confirmed state.
    if (uPlatId != platId() || statCode != 0)
        return;
    const bool aboutShown = mapData.value(QStringLiteral("contactUniId")).toString() == m_card.userUniId;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_ADD_TOP_CONTACT:
        if (aboutShown) {
            m_btnAdd->hide();
            m_btnDelete->show();
            m_contactId = mapData.value(QStringLiteral("contactId")).toULongLong();
        }
        break;
    case WQNR::NOTIFY_REFRESH_DELETE_CONTACT:
        if (aboutShown) {
            // A colleague can be added again straight away. Anyone else becomes a stranger once
            // the contact is gone and drops to the restricted layout.
            if (sameOrganisation()) {
                m_btnAdd->show();
                m_btnDelete->hide();
            } else {
                showRestricted(true);
            }
            // The deleted contact's id must not be deleted a second time.
            m_contactId = 0;
        }
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL:
        // Details can arrive after the card has moved on to someone else, hence the id check. Here
        // the key is userUniId, not the contactUniId used above, and only the first member in the
        // list counts.
        if (mapData.value(QStringLiteral("userUniId")).toString() == m_card.userUniId) {
            const QVariantList members = mapData.value(QStringLiteral("orgMembers")).toList();
            if (!members.isEmpty())
                applyOrgMember(members.first().value<CKLModelOrgMember>());
        }
        break;
    default:
        break;
    }
}
