/*
 * Shows one person's card and offers the actions on it: message, add, delete and, on the user's
 * own card, edit. setUserUniId() and showCard() both request fresh details, read the local store
 * and meet in fillCard(), which sets texts, buttons and body. Answers come back through
 * onNotifyRefresh(), and applyCardDetail() merges them into what is shown, or holds them while an
 * edit is open. m_userUniId decides which answers concern the card, m_contactId whether the person
 * is a contact, and the Save button's visibility whether an edit is open. build() has to run
 * before anything else touches the widgets.
 */
#include "contacts/CWQContactDetailInfoViewEx.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQContactDeleteQuestion.h"
#include "contacts/CWQOrgCardResumeSummaryWidget.h"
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
#include "records/CWQModelCard.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CWQContactDB.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {
// Adjacent literals are joined into one string, so a break inside a colour is harmless: `color:#`
// and `ffffffff` read as `color:#ffffffff`.
const QString kBlueButton = QStringLiteral(
    "QPushButton{border-color:rgb(88,115,179);border-radius:3px;background-color:rgb(88,115,179);color:#"
    "ffffffff;}QPushButton:hover{background-color:rgb(91,119,169);}QPushButton:pressed{background-color:rgb("
    "17,"
    "53,118);}");
const QString kRedButton = QStringLiteral(
    "QPushButton{border-color:rgb(237,85,101);border-radius:3px;background-color:rgb(237,85,101);color:#"
    "ffffffff;}QPushButton:hover{background-color:rgb(237,105,101);}QPushButton:pressed{background-color:rgb("
    "237,105,101);}");
const QString kWhiteButton = QStringLiteral(
    "QPushButton{border:1px solid #666666;border-radius:3px;background-color:rgb(255,255,255);color:#666666;}"
    "QPushButton:hover{background-color:rgb(255,255,255);}QPushButton:pressed{background-color:rgb(255,255,"
    "255);}");

// Read anew at each call instead of being kept, so requests, store lookups and the filter in
// onNotifyRefresh follow the platform that is current at that moment.
quint64 platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

// Only counts up, so no two cards of one run share a save tag, even after one of them is gone.
quint64 cardsMade = 0;

// Returns the label in its own type, so a CWQLabel stays one for callers that need more than
// QLabel. Width and height are design units and are scaled here; the point size goes to the font
// as given.
template <class Label> Label* fixedSized(Label* label, int w, int h, qreal points)
{
    label->setFixedSize(scaledPixels(w), scaledPixels(h));
    label->setFont(CWQCardStyle::font(points));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* fixedLabel(QWidget* parent, int w, int h, qreal points)
{
    return fixedSized(new QLabel(parent), w, h, points);
}

// A value of the card's header: shortened at its right end only where it does not fit.
CWQLabel* elidingLabel(QWidget* parent)
{
    auto* label = new CWQLabel(parent);
    label->m_elideMode = Qt::ElideRight;
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

CWQLabel* fixedValueLabel(QWidget* parent, int w, int h, qreal points)
{
    return fixedSized(elidingLabel(parent), w, h, points);
}

// A one-line value that can be selected and copied. The margins are zero so that the text fits
// into the height of 20 units; the read-only state and the hidden scroll bars are set in
// setEmbeddedMode.
QTextEdit* detailField(QWidget* parent, int w)
{
    auto* edit = new QTextEdit(parent);
    edit->setFixedSize(scaledPixels(w), scaledPixels(20));
    edit->setContentsMargins(0, 0, 0, 0);
    edit->document()->setDocumentMargin(0);
    edit->setFont(CWQCardStyle::font(9));
    edit->setAcceptRichText(false);
    return edit;
}

QPushButton* actionButton(const QString& text, int w, int h, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(scaledPixels(w), scaledPixels(h));
    button->setStyleSheet(style);
    return button;
}

} // namespace

// The first card gets the tag contactCard-1, the next contactCard-2. The widgets are built before
// the notifications are connected, because the handlers write to them. Both connections end with
// the card, their receiver.
CWQContactDetailInfoViewEx::CWQContactDetailInfoViewEx()
    : m_saveTag(QStringLiteral("contactCard-%1").arg(++cardsMade))
{
    build();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        &CWQContactDetailInfoViewEx::onNotifyResource);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQContactDetailInfoViewEx::onNotifyRefresh);
}

// The record has no Qt parent, so it is freed by hand. The child widgets go a moment later, when
// the QWidget base is destroyed.
CWQContactDetailInfoViewEx::~CWQContactDetailInfoViewEx()
{
    delete m_card;
}

// Creates the widgets once, from the card's top to its bottom. The ground colours and the fields'
// read-only state come from setEmbeddedMode, and the person from fillCard or showNobody, so both
// steps are still due after this one.
void CWQContactDetailInfoViewEx::build()
{
    setMaximumWidth(scaledPixels(420));
    auto* main = new QVBoxLayout(this);
    // The design's columns fill the card's width: no room for the style's margins.
    main->setContentsMargins(0, 0, 0, scaledPixels(10));

    auto* closeBox = new QVBoxLayout;
    m_closeGrid = new QGridLayout;
    m_closeGrid->setContentsMargins(0, 0, 0, 0);
    m_closeGrid->setSpacing(0);
    m_closeGrid->setColumnMinimumWidth(0, scaledPixels(387));
    m_closeGrid->setColumnMinimumWidth(1, scaledPixels(10));
    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName(QStringLiteral("btnCardClose"));
    m_btnClose->setFixedSize(scaledPixels(13), scaledPixels(13));
    m_btnClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/images/btn_close_normal.png);}"
                       "QPushButton:hover{border-image: url(:/images/btn_close_hover.png);}"
                       "QPushButton:pressed{border-image: url(:/images/btn_close_pressed.png);}"));
    m_closeGrid->addWidget(m_btnClose, 0, 1);
    closeBox->addLayout(m_closeGrid);
    main->addLayout(closeBox);

    auto* headerBox = new QVBoxLayout;
    m_headerGrid = new QGridLayout;
    m_headerGrid->setContentsMargins(0, 0, 0, 0);
    m_headerGrid->setSpacing(0);
    m_headerGrid->setColumnMinimumWidth(0, scaledPixels(20));
    m_headerGrid->setColumnMinimumWidth(1, scaledPixels(100));
    m_headerGrid->setRowMinimumHeight(4, 5);
    m_head = new CWQButtonResImage(this);
    m_head->setObjectName(QStringLiteral("btnCardHead"));
    m_head->setFixedSize(scaledPixels(80), scaledPixels(80));
    m_head->m_defaultPicture = QStringLiteral(":/images/mycard_icon_big_head.png");
    m_head->setOption(CWQButtonImage::OptDirectDefault, true);
    // The picture spans rows 1 to 3, beside the name row and the two rows of captions and values.
    m_headerGrid->addWidget(m_head, 1, 1, 3, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(scaledPixels(10));
    m_name = elidingLabel(this);
    m_name->setObjectName(QStringLiteral("lblCardName"));
    m_name->setFixedHeight(scaledPixels(35));
    m_name->setFont(CWQCardStyle::font(18));
    m_name->setAlignment(Qt::AlignLeft | Qt::AlignBaseline);
    // Names come from the server and other users: shown as plain text, selectable, never a link.
    // Name and position share the row: the name keeps its room, the position takes what is
    // left and is shortened only where that is too little.
    m_name->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_position = elidingLabel(this);
    m_position->setObjectName(QStringLiteral("lblCardPosition"));
    m_position->setFixedHeight(scaledPixels(28));
    m_position->setFont(CWQCardStyle::font(15));
    m_position->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_position->setMinimumWidth(scaledPixels(40));
    m_position->setStyleSheet(QStringLiteral("QLabel{color:#666666;}"));
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_position);
    nameRow->addStretch();
    // Spans columns 2 and 3, so the name starts above the captions and may run on over the values.
    m_headerGrid->addLayout(nameRow, 1, 2, 1, 2);
    m_orgCaption = fixedLabel(this, 35, 20, 9);
    m_orgCaption->setText(tr("DepartmentName"));
    m_org = fixedValueLabel(this, 270, 20, 9);
    m_branchCaption = fixedLabel(this, 35, 20, 9);
    m_branchCaption->setText(tr("BranchName"));
    m_branch = fixedValueLabel(this, 270, 20, 9);
    m_headerGrid->addWidget(m_orgCaption, 2, 2);
    m_headerGrid->addWidget(m_org, 2, 3);
    m_headerGrid->addWidget(m_branchCaption, 3, 2);
    m_headerGrid->addWidget(m_branch, 3, 3);
    headerBox->addLayout(m_headerGrid);
    main->addLayout(headerBox);

    auto* detailBox = new QVBoxLayout;
    auto* detailGrid = new QGridLayout;
    detailGrid->setContentsMargins(0, 0, 0, 0);
    detailGrid->setSpacing(0);
    detailGrid->setColumnMinimumWidth(0, scaledPixels(20));
    detailGrid->setRowMinimumHeight(1, scaledPixels(25));
    QLabel* mobileCaption = fixedLabel(this, 35, 20, 9);
    mobileCaption->setText(tr("ContactMobile"));
    QLabel* phoneCaption = fixedLabel(this, 35, 20, 9);
    phoneCaption->setText(tr("ContactPhone"));
    QLabel* mailCaption = fixedLabel(this, 35, 30, 9);
    mailCaption->setText(tr("EmailTitle"));
    m_mobile = detailField(this, 170);
    // Narrower than the mobile's 170 so the row keeps within the card's 420.
    m_telephone = detailField(this, 150);
    m_email = detailField(this, 370);
    m_email->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    detailGrid->addWidget(mobileCaption, 1, 1);
    detailGrid->addWidget(m_mobile, 1, 2);
    detailGrid->addWidget(phoneCaption, 1, 3);
    detailGrid->addWidget(m_telephone, 1, 4);
    detailGrid->addWidget(mailCaption, 2, 1);
    detailGrid->addWidget(m_email, 2, 2, 1, 3);
    detailBox->addLayout(detailGrid);
    main->addLayout(detailBox);
    // Kept together so that setEmbeddedMode can give them all the same ground colour.
    m_captions = { m_orgCaption, m_branchCaption, mobileCaption, phoneCaption, mailCaption };

    auto* bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(scaledPixels(20), 0, 0, 0);
    bodyBox->setSpacing(0);
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("OrgCradResumeArea"));
    m_bodyArea->setMinimumHeight(scaledPixels(200));
    m_bodyArea->setFixedWidth(scaledPixels(390));
    m_bodyArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_bodyArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The body takes the width of the viewport, so long text wraps or is cut there and only the
    // height scrolls; the horizontal bar is off.
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    bodyBox->addWidget(m_bodyArea);
    main->addLayout(bodyBox);
    main->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* actionBox = new QVBoxLayout;
    m_actionGrid = new QGridLayout;
    // Minimum widths in design units. A column with 0 is as wide as the buttons in it need.
    // layoutActionButtons later rewrites the first five; the last keeps its 20.
    const int widths[] = { 40, 140, 140, 0, 0, 20 };
    for (int c = 0; c < 6; ++c)
        m_actionGrid->setColumnMinimumWidth(c, scaledPixels(widths[c]));
    m_actionGrid->setRowMinimumHeight(1, scaledPixels(20));
    m_btnSend = actionButton(tr("Send message"), 120, 36, kBlueButton, this);
    m_btnDelete = actionButton(tr("Delete contact"), 120, 36, kRedButton, this);
    m_btnAdd = actionButton(tr("Add contact"), 120, 36, kBlueButton, this);
    m_btnSave = actionButton(tr("Save contact"), 80, 30, kBlueButton, this);
    m_btnEdit = actionButton(tr("Edit contact"), 80, 30, kWhiteButton, this);
    m_btnCancel = actionButton(tr("Cancel contact"), 80, 30, kWhiteButton, this);
    m_actionGrid->addWidget(m_btnSend, 0, 1);
    m_actionGrid->addWidget(m_btnDelete, 0, 2);
    // Add shares its cell with Delete, as Cancel does with Edit below. At most one of each pair
    // may be visible, or they would be drawn over each other.
    m_actionGrid->addWidget(m_btnAdd, 0, 2);
    m_actionGrid->addWidget(m_btnSave, 0, 3);
    m_actionGrid->addWidget(m_btnEdit, 0, 4);
    m_actionGrid->addWidget(m_btnCancel, 0, 4);
    actionBox->addLayout(m_actionGrid);
    main->addLayout(actionBox);
    // A hidden Save button is what isEditing() takes for "no edit open", so a new card has to
    // start with it hidden.
    m_btnSave->hide();
    m_btnCancel->hide();
    m_btnEdit->hide();

    connect(m_btnClose, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::onCancel);
    connect(m_head, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::editPhoto);
    connect(m_btnSend, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::SendMsg);
    connect(m_btnDelete, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::removeContact);
    connect(m_btnAdd, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::addContact);
    connect(m_btnEdit, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::editContact);
    connect(m_btnSave, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::saveEdit);
    connect(m_btnCancel, &QPushButton::clicked, this, &CWQContactDetailInfoViewEx::cancelEdit);
}

// With `mode` true the card stands in its dialog: it has the close button, room around it and a
// slightly grey ground. With false the close row collapses and the ground is white. SendMsg reads
// dialogMode to know whether there is a dialog to close first.
void CWQContactDetailInfoViewEx::setEmbeddedMode(bool mode)
{
    dialogMode = mode;
    const QString ground = mode ? QStringLiteral("#fcfcfc") : QStringLiteral("#ffffff");
    m_btnClose->setVisible(mode);
    // The close mark stands off the card's top edge as off its right one, not against it.
    m_closeGrid->setContentsMargins(0, mode ? scaledPixels(12) : 0, 0, 0);
    // A grid keeps its minimum sizes even when the widget in the cell is hidden, so they have to
    // be set to 0 to make the close row vanish.
    m_closeGrid->setColumnMinimumWidth(0, mode ? scaledPixels(387) : 0);
    m_closeGrid->setRowMinimumHeight(0, mode ? scaledPixels(13) : 0);
    m_closeGrid->setColumnMinimumWidth(1, mode ? scaledPixels(13) : 0);
    m_headerGrid->setRowMinimumHeight(0, mode ? 0 : scaledPixels(19));
    // The palette colour has to match `ground`, which the style sheets use: 252 is 0xfc, so
    // QColor(252, 252, 252) equals #fcfcfc. If only one is changed, the labels stand out as boxes
    // on the card.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, mode ? QColor(252, 252, 252) : QColor(255, 255, 255));
    setPalette(palette);
    setAutoFillBackground(true);
    // The body's ground is transparent: the scroll area shows the card's colour under it.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    m_bodyArea->setPalette(palette);
    m_bodyArea->viewport()->setPalette(palette);
    m_bodyArea->viewport()->setAutoFillBackground(true);
    m_name->setStyleSheet(QStringLiteral("QLabel{color:#373a3d;background-color:%1;}").arg(ground));
    for (QLabel* caption : qAsConst(m_captions))
        caption->setStyleSheet(QStringLiteral("QLabel{color:#999999;background-color:%1;}").arg(ground));
    for (QLabel* value : { m_org, m_branch })
        value->setStyleSheet(
            QStringLiteral("QLabel{color:#373a3d;background-color:%1;padding-top: 0px;}").arg(ground));
    for (QTextEdit* field : { m_mobile, m_telephone, m_email }) {
        // Style sheets do not inherit `ground` from the palette, so each field is given it by
        // name, like the labels above.
        field->setStyleSheet(
            QStringLiteral("QTextEdit{padding:0px;color:#000;border:none;background-color:%1;"
                           "padding-top: 0px;margin:0px;}")
                .arg(ground));
        field->setReadOnly(true);
        field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// Shows the person with this id from the local store, and requests the details whose answer
// arrives in onNotifyRefresh. Returns false when neither record is usable; the card then shows a
// message in place of the person. `trusted` lifts the check for hidden members in fillCard and the
// need to be a contact before messaging.
bool CWQContactDetailInfoViewEx::setUserUniId(const QString& userUniId, bool trusted)
{
    const quint64 uPlatId = platId();
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(uPlatId, userUniId);
    std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(uPlatId, userUniId));
    std::unique_ptr<CKLModelOrgMember> member(CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, userUniId));
    messagingBlocked = false;
    trustedContext = trusted;
    // Picks the record that gives name, company, position and picture. In a cloud organisation
    // that is the contact, even if a member record exists; elsewhere the member comes first and
    // the contact is the fallback. With both present outside the cloud, the contact still supplies
    // the id for deleting.
    const CKLModelCardBase* source = nullptr;
    int kind = Contact;
    if (CWQUtil::isCloudOrg()) {
        source = contact.get();
    } else if (member) {
        source = member.get();
        kind = OrgMember;
    } else {
        source = contact.get();
    }
    if (!source) {
        // Shown in the dialog whatever the answer: the previous person must not stay on it.
        showNobody(userUniId, tr("This person was not found."));
        return false;
    }
    return fillCard(contact.get(), member.get(), source, kind);
}

// Shows a record the caller already has. `kind` must name its real type, since the casts below
// rely on it unchecked. The record is read during the call only and stays the caller's. Null
// returns false and leaves the card as it was.
bool CWQContactDetailInfoViewEx::showCard(const CKLModelCardBase* record, int kind)
{
    if (!record)
        return false;
    messagingBlocked = false;
    trustedContext = false;
    const quint64 uPlatId = platId();
    CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(uPlatId, record->userUniId);
    std::unique_ptr<CWQModelContact> contact;
    std::unique_ptr<CKLModelOrgMember> member;
    // The store is asked only for what the record is not itself: a Contact needs its member, an
    // OrgMember its contact, and a MicroCard both.
    if (kind != Contact)
        contact.reset(CWQContactDB::getContactByUniId(uPlatId, record->userUniId));
    if (kind != OrgMember)
        member.reset(CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, record->userUniId));
    if (kind == MicroCard)
        messagingBlocked = static_cast<const CWQModelMicroCard*>(record)->hideActions;
    const auto* asContact = kind == Contact ? static_cast<const CWQModelContact*>(record) : contact.get();
    const auto* asMember = kind == OrgMember ? static_cast<const CKLModelOrgMember*>(record) : member.get();
    return fillCard(asContact, asMember, record, kind);
}

// The common end of every way to show a person. `source` must not be null, and neither may
// `member` when `kind` is OrgMember, because its flag is read at once. A null `contact` means the
// person is not in the contacts. The texts and ids are copied, so the records may be freed after
// the call.
bool CWQContactDetailInfoViewEx::fillCard(
    const CWQModelContact* contact, const CKLModelOrgMember* member, const CKLModelCardBase* source, int kind)
{
    // Flags 1 and 2 hide the whole person, not just the contact details, unless the context is
    // trusted. Other values pass here and are handled field by field in fillContactDetails.
    if (kind == OrgMember && !trustedContext && (member->visibleFlag == 1 || member->visibleFlag == 2)) {
        // No id either: nothing of a reply about the hidden member is shown.
        showNobody(QString(), tr("No authorization."));
        return false;
    }
    // From here on the card has a person again. A reply held back for the previous one must not be
    // applied to this one.
    m_nobodyShown = false;
    m_deferredDetail.clear();
    m_contactId = contact ? contact->id : 0;
    m_userUniId = source->userUniId;
    m_displayName = source->name;
    m_photoResId = source->photoResId;

    m_orgCaption->show();
    CWQLabel::showName(m_org, source->company);
    // The branch is shown without the leading company name, which has its own row above. If
    // nothing remains, caption and value are hidden together, so no caption stands without a
    // value.
    const QString branch = CWQCommon::removePrefix(source->branchPath, source->company);
    m_branchCaption->setVisible(!branch.isEmpty());
    m_branch->setVisible(!branch.isEmpty());
    CWQLabel::showName(m_branch, branch);
    CWQLabel::showName(m_position, source->position);
    showHeadImage(m_photoResId);
    // showNobody may have widened the name to fit a whole message. Without this reset, a short
    // name would keep that room and push the position aside.
    m_name->setMinimumWidth(0);
    CWQLabel::showName(m_name, source->name);

    // Nobody messages, adds or deletes themselves: the own card offers Edit only, and the columns
    // of the hidden Send button are closed up.
    if (isOwnCard()) {
        m_btnSend->hide();
        m_btnDelete->hide();
        m_btnAdd->hide();
        m_btnSave->hide();
        m_btnCancel->hide();
        m_btnEdit->show();
        layoutActionButtons(true);
    } else {
        m_btnSave->hide();
        m_btnCancel->hide();
        m_btnEdit->hide();
        m_head->m_overlayMode = CWQButtonImage::OverlayNone;
        m_btnAdd->setVisible(m_contactId == 0);
        m_btnDelete->setVisible(m_contactId != 0);
        // Needs a registered person who is either in a trusted context or a contact whose
        // messaging is not blocked. A registered stranger with contact id 0 is therefore refused
        // here unless trusted. This is a first answer: fillContactDetails may change it.
        m_btnSend->setVisible(
            source->registered != 0 && (trustedContext || (m_contactId != 0 && !messagingBlocked)));
        layoutActionButtons(m_btnSend->isHidden());
    }
    // Has to follow the button setup above, because it may overrule the Send button and lay out
    // the columns again.
    fillContactDetails(member);
    std::unique_ptr<CWQModelCard> stored(CKLOrganizaionDB::getCard(platId(), m_userUniId));
    setCardBody(stored.get());
    return true;
}

// Empties the card and puts `text` where the name would be. Given an empty `userUniId`, the card
// takes no later detail reply, because onNotifyRefresh does not match an empty id.
void CWQContactDetailInfoViewEx::showNobody(const QString& userUniId, const QString& text)
{
    // Only the id stays, so that a card-detail reply for it can still fill the card.
    m_nobodyShown = true;
    m_deferredDetail.clear();
    m_userUniId = userUniId;
    m_displayName.clear();
    m_photoResId.clear();
    m_contactId = 0;
    m_name->setText(text);
    // The whole text, not a name's share of the row; the next person's name takes its own.
    m_name->setMinimumWidth(m_name->fontMetrics().horizontalAdvance(text) + int(10 * g_uiScale));
    m_position->clear();
    m_org->clear();
    m_branch->clear();
    m_branch->hide();
    m_branchCaption->hide();
    m_orgCaption->hide();
    m_head->m_overlayMode = CWQButtonImage::OverlayNone;
    showHeadImage(QString());
    for (QPushButton* button : { m_btnSend, m_btnDelete, m_btnAdd, m_btnSave, m_btnCancel, m_btnEdit })
        button->hide();
    layoutActionButtons(true);
    for (QTextEdit* field : { m_mobile, m_telephone, m_email })
        field->setPlainText(tr("-"));
    setCardBody(nullptr);
}

// Repaints only when something changed: on clearing, if a picture was set before; on setting, if
// setResId returns true.
void CWQContactDetailInfoViewEx::showHeadImage(const QString& resId)
{
    if (resId.isEmpty()) {
        const bool had = !m_head->resId().isEmpty();
        m_head->clearImage();
        if (had)
            m_head->repaint();
    } else if (m_head->setResId(resId, QStringLiteral("_96"))) {
        m_head->repaint();
    }
}

// Fills phone and mail fields from the member's visibleFlag and settles the Send button and
// needsInvitation. A flag of 0 shows everything; any other value below 1000 hides all three
// fields. Without a member the fields show a dash and Send is hidden, whatever fillCard decided.
void CWQContactDetailInfoViewEx::fillContactDetails(const CKLModelOrgMember* member)
{
    const QString none = tr("-");
    const QString hidden = tr("No authorization.");
    if (!member) {
        m_mobile->setPlainText(none);
        m_telephone->setPlainText(none);
        m_email->setPlainText(none);
        m_btnSend->hide();
    } else {
        const int v = member->visibleFlag;
        if (v != 0 && v < 1000) {
            m_mobile->setPlainText(hidden);
            m_telephone->setPlainText(hidden);
            m_email->setPlainText(hidden);
        } else {
            // From 1000 up, the thousands are a bit set of hidden fields: 1 the mobile, 2 the
            // telephone, 8 the mail. For example 3000 gives d = 3, which hides both numbers and
            // shows the mail, while 9000 gives d = 9, which hides mobile and mail.
            const int d = v / 1000;
            const auto orNone = [&none](const QString& text) { return text.isEmpty() ? none : text; };
            m_mobile->setPlainText(d & 1 ? hidden : member->mobile);
            m_telephone->setPlainText(d & 2 ? hidden : orNone(member->telephone));
            m_email->setPlainText(d & 8 ? hidden : orNone(member->email));
        }
    }
    // Stays true for a cloud organisation and for people of another domain, who leave right below.
    // For them the Send button also stays as it was set before.
    needsInvitation = true;
    if (CWQUtil::isCloudOrg()
        || !CWQCommon::domainEquals(CWQBuilder::instance()->getCurrentRecordDomain(), m_userUniId))
        return;
    bool maySend = false;
    if (member) {
        // Only a member with flag 0 and sendPrivateMessage 1 can be added directly by addContact;
        // everyone else gets an invitation.
        needsInvitation = member->visibleFlag != 0 || member->sendPrivateMessage != 1;
        if (!messagingBlocked && member->userUniId != CWQBuilder::instance()->getCurrentUserUniId())
            maySend = trustedContext ? member->registered != 0 : member->canSendMessage();
    }
    // A colleague who may receive private messages is offered "Send message", contact or not.
    m_btnSend->setVisible(maySend);
    layoutActionButtons(!maySend);
}

// Closes the gap a hidden Send button would leave. With Send shown, columns 0 and 1 take 40 and
// 140 units and the Delete or Add button starts after them; with it hidden both shrink to 0 and
// that button moves to the left edge.
void CWQContactDetailInfoViewEx::layoutActionButtons(bool sendHidden)
{
    const int shown[] = { 40, 140, 140, 0, 0 };
    const int hidden[] = { 0, 0, 140, 0, 0 };
    for (int c = 0; c < 5; ++c)
        m_actionGrid->setColumnMinimumWidth(c, scaledPixels(sendHidden ? hidden[c] : shown[c]));
}

// Makes an empty record on first need, so callers can write to it without a null check. The
// reference is good until setCardBody(nullptr) deletes the record.
CWQModelCard& CWQContactDetailInfoViewEx::ensureCard()
{
    if (!m_card)
        m_card = new CWQModelCard;
    return *m_card;
}

// Copies the record, so the caller keeps its own. Null drops the card's record: the pointer has to
// be null before rebuildBody passes it to the new body.
void CWQContactDetailInfoViewEx::setCardBody(const CWQModelCard* record)
{
    if (record) {
        ensureCard() = *record;
    } else {
        delete m_card;
        m_card = nullptr;
    }
    rebuildBody(false);
}

// QScrollArea::setWidget takes ownership of the new body and deletes the old one, along with any
// text being typed in it. A pointer from body() must therefore not be kept across this call.
void CWQContactDetailInfoViewEx::rebuildBody(bool editMode)
{
    auto* body = new CWQOrgCardResumeSummaryWidget;
    body->setCardInfo(m_card, editMode);
    m_bodyArea->setWidget(body);
}

// Null until the first rebuildBody, so callers have to check.
CWQOrgCardResumeSummaryWidget* CWQContactDetailInfoViewEx::body() const
{
    return qobject_cast<CWQOrgCardResumeSummaryWidget*>(m_bodyArea->widget());
}

// isHidden() tells the button's own state. isVisible() would not do: it is also false while the
// dialog around the card is hidden, and an open edit would then look finished.
bool CWQContactDetailInfoViewEx::isEditing() const
{
    return !m_btnSave->isHidden();
}

// The empty check keeps a card without a person from counting as the user's own when the current
// user's id is empty too.
bool CWQContactDetailInfoViewEx::isOwnCard() const
{
    return !m_userUniId.isEmpty() && m_userUniId == CWQBuilder::instance()->getCurrentUserUniId();
}

// Merges a detail reply into the card shown: first the membership, then sign, picture and body.
// Each part is touched only if it differs, so an identical reply causes no rebuild. The caller has
// already checked that the reply is for this person. Of several replies during an edit, only the
// last is held.
void CWQContactDetailInfoViewEx::applyCardDetail(const QVariantMap& retData)
{
    // Rebuilding the body now would throw the edit away: the reply waits for the edit's end.
    if (isEditing()) {
        m_deferredDetail = retData;
        return;
    }
    const QVariant cardValue = retData.value(QStringLiteral("orgCard"));
    const QVariantList members = retData.value(QStringLiteral("orgMembers")).toList();
    // A reply without a card and without memberships tells nothing new about the person:
    // what the store showed stays, and later replies for the person still apply.
    if (!cardValue.isValid() && members.isEmpty())
        return;
    if (!members.isEmpty()) {
        // Only the first membership is used. The copy lives on the stack, which is enough because
        // the fill methods read it during the call only.
        const CKLModelOrgMember member = members.first().value<CKLModelOrgMember>();
        if (m_nobodyShown) {
            // Not in the store, known to the server: the card shows the person from the reply.
            std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(platId(), m_userUniId));
            // False means the reply describes a hidden member. The card already says so, and
            // nothing more of the reply may be shown.
            if (!fillCard(contact.get(), &member, &member, OrgMember))
                return;
        } else {
            fillContactDetails(&member);
        }
    }
    // If nobody is shown still, the reply had a card but no membership, so there is no name to go
    // with it and the card part is left out.
    if (!cardValue.isValid() || m_nobodyShown)
        return;
    const CWQModelCard received = cardValue.value<CWQModelCard>();
    CWQModelCard& card = ensureCard();
    // While the own head and sign are being changed, a detail read before the change is older
    // than what is shown.
    const bool headAndSignSettled = m_cardChangesInFlight == 0 || !isOwnCard();
    if (headAndSignSettled && received.sign != card.sign) {
        card.sign = received.sign;
        if (CWQOrgCardResumeSummaryWidget* shown = body())
            shown->updateSign(received.sign);
    }
    if (headAndSignSettled && received.photoResId != m_photoResId) {
        m_photoResId = received.photoResId;
        m_head->clearImage();
        if (!m_photoResId.isEmpty())
            m_head->setResId(m_photoResId, QStringLiteral("_96"));
        m_head->repaint();
    }
    // An empty summary in the reply counts as a difference but does not erase the one shown: with
    // "abc" on the card and an empty one received, the lists are taken over, "abc" stays and the
    // body is rebuilt.
    if (received.careerList == card.careerList && received.educationList == card.educationList
        && received.summary == card.summary)
        return;
    card.careerList = received.careerList;
    card.educationList = received.educationList;
    if (!received.summary.isEmpty())
        card.summary = received.summary;
    rebuildBody(false);
}

// Another card of the same user has saved one part. That part is laid over a full copy of the
// latest known record and sent through applyCardDetail, so it follows the same rules as a server
// reply, including the wait for an open edit.
void CWQContactDetailInfoViewEx::takeSavedElsewhere(WQNR::NOTIFY_TYPE type, const QVariantMap& retData)
{
    // The part the other card saved, over what this card holds (or holds back for its edit's end).
    const QVariant deferred = m_deferredDetail.value(QStringLiteral("orgCard"));
    CWQModelCard saved = deferred.isValid() ? deferred.value<CWQModelCard>() : ensureCard();
    // applyCardDetail updates m_photoResId but not the picture id in the record. Without this line
    // the record's older id would differ from the one shown and bring the old picture back.
    if (!deferred.isValid())
        saved.photoResId = m_photoResId;
    if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD) {
        const CWQModelCard answered = retData.value(QStringLiteral("orgCard")).value<CWQModelCard>();
        saved.photoResId = answered.photoResId;
        saved.sign = answered.sign;
    } else if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION) {
        saved.careerList = retData.value(QStringLiteral("CareerList")).toString();
        saved.educationList = retData.value(QStringLiteral("EduList")).toString();
    } else {
        saved.summary = retData.value(QStringLiteral("Summary")).toString();
    }
    applyCardDetail({ { QStringLiteral("orgCard"), QVariant::fromValue(saved) } });
}

// Answers for other platforms are dropped. Save answers are treated before the general status
// check, because a failed save needs handling too; for all other types only success matters.
void CWQContactDetailInfoViewEx::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap retData)
{
    if (uPlatId != platId())
        return;
    if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD
        || type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CAREER_EDUCATION
        || type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD_SUMMARY) {
        // Answered by the card that saved, whoever it shows now; another card's answers are
        // not this card's to take back.
        if (retData.value(QStringLiteral("reqTag")).toString() != m_saveTag) {
            if (statCode == 0 && isOwnCard())
                takeSavedElsewhere(type, retData);
            return;
        }
        // Counted down on failure as well as on success: applyCardDetail ignores the received sign
        // and picture of the own card until the count is 0 again.
        if (type == WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD && m_cardChangesInFlight > 0)
            --m_cardChangesInFlight;
        if (statCode != 0)
            handleSaveFailure(type);
        return;
    }
    if (statCode != 0)
        return;
    // Empty for types that do not carry it; only the two contact cases below use it.
    const QString who = retData.value(QStringLiteral("contactUniId")).toString();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL:
        // The empty check matters after showNobody was given no id: a reply without an id would
        // otherwise match and be applied.
        if (retData.value(QStringLiteral("userUniId")).toString() == m_userUniId && !m_userUniId.isEmpty())
            applyCardDetail(retData);
        break;
    case WQNR::NOTIFY_REFRESH_DELETE_CONTACT:
        if (who == m_userUniId) {
            m_btnAdd->show();
            m_btnDelete->hide();
            // The deleted contact's id must not be deleted a second time.
            m_contactId = 0;
        }
        break;
    case WQNR::NOTIFY_REFRESH_ADD_TOP_CONTACT:
        if (who == m_userUniId) {
            m_btnAdd->hide();
            m_btnDelete->show();
            // The new id makes a later delete possible; removeContact would ask nothing with id 0.
            m_contactId = retData.value(QStringLiteral("contactId")).toULongLong();
        }
        break;
    default:
        break;
    }
}

// Asks for the chat through the notify centre instead of opening it here. After showNobody the
// name is empty, so nothing is sent. In dialog mode the dialog is closed first, which also ends an
// open edit.
void CWQContactDetailInfoViewEx::SendMsg()
{
    if (m_userUniId.isEmpty() || m_displayName.isEmpty())
        return;
    if (dialogMode)
        onCancel();
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), m_userUniId);
    map.insert(QStringLiteral("dialogType"), int(WQ::WQDILAOG_TYPE_PERSONAL));
    map.insert(QStringLiteral("name"), m_displayName);
    map.insert(QStringLiteral("resId"), m_photoResId);
    map.insert(QStringLiteral("isVerified"), true);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        platId(), WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0, m_userUniId, map);
}

// Adds a colleague directly where fillContactDetails allowed it, and otherwise sends an
// invitation. The buttons are not switched here: that happens when the notification of the added
// contact arrives, so a refused request leaves them as they are.
void CWQContactDetailInfoViewEx::addContact()
{
    auto* contacts = CWQBuilder::instance()->module<CWQModuleReqContact>();
    if (!needsInvitation)
        contacts->addTopContact(platId(), m_userUniId);
    else if (!m_userUniId.isEmpty())
        contacts->inviteContactByUserUniId(platId(), m_displayName, m_photoResId, m_userUniId, QString());
}

// The id is copied when the question is asked and compared again on OK. If the card has moved on
// to another person, or a delete notification has set m_contactId to 0, the ids differ and no
// request is sent. Passing the card as context keeps the lambda from running after the card is
// gone.
void CWQContactDetailInfoViewEx::removeContact()
{
    const quint64 contactId = m_contactId;
    CWQContactDeleteQuestion::ask(this, this, platId(), contactId, m_displayName,
        [this, contactId] { return m_contactId == contactId; });
}

// Ends this card's edit, then hides the shared dialog and resets the buttons of the card inside
// it, which need not be this one.
void CWQContactDetailInfoViewEx::onCancel()
{
    cancelEdit();
    CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
    dialog->hide();
    CWQContactDetailInfoViewEx* card = dialog->cardView();
    // With Save hidden the dialog's card no longer counts as being edited, so it takes replies
    // again when it is next shown. Edit returns only on the user's own card.
    card->m_btnSave->hide();
    card->m_btnCancel->hide();
    card->m_btnEdit->setVisible(card->isOwnCard());
}
