/*
 * Shows one contact invitation and sends the user's answer to it. The constructor places the
 * widgets for both directions at fixed, scaled positions; setInvitation keeps a borrowed pointer
 * to the record, fills title and photo and shows only the buttons of its direction.
 * refreshConversation then renders the messages from that record, and only when their text has
 * changed. The button slots read the same record and hand their commands to the contact module.
 */
#include "contacts/CWQNewContactItem.h"

#include "contacts/CWQCardStyle.h"
#include "contacts/CWQNewContactReplyDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "records/ContactRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQShadow.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// Read at each click and not stored, so a command goes to the platform that is current at that
// moment.
quint64 platId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

CWQModuleReqContact* contacts()
{
    return CWQBuilder::instance()->module<CWQModuleReqContact>();
}

// The widget takes ownership of the effect; the returned pointer is only for later access.
CWQShadow* shadowOn(QWidget* widget)
{
    auto* shadow = new CWQShadow(widget);
    shadow->setBlurRadius(5);
    shadow->setDistance(2);
    shadow->setColor(QColor(127, 127, 127, 80));
    widget->setGraphicsEffect(shadow);
    return shadow;
}
} // namespace

CWQNewContactItem::CWQNewContactItem()
{
    setObjectName(QStringLiteral("CWQNewContactItem"));
    resize(scaledPixels(600), scaledPixels(190));
    const auto place = [](QWidget* w, const char* name, int x, int y, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(scaledPixels(x), scaledPixels(y), scaledPixels(width), scaledPixels(height));
    };
    // Siblings created later lie on top, so this background has to be created before everything
    // else in the row.
    m_btn_bk = new QPushButton(this);
    place(m_btn_bk, "m_btn_bk", 1, 1, 498, 185);
    m_btn_reply = new QPushButton(this);
    place(m_btn_reply, "m_btn_reply", 350, 20, 60, 25);
    m_head_btn = new CWQButtonResImage(this);
    place(m_head_btn, "m_head_btn", 13, 70, 115, 111);
    m_text_view = new QTextEdit(this);
    place(m_text_view, "m_text_view", 130, 70, 355, 111);
    m_text_view->setReadOnly(true);
    m_text_view->setFont(CWQCardStyle::font(10.5));
    m_lbe_verify = new QLabel(this);
    place(m_lbe_verify, "m_lbe_verify", 280, 27, 81, 20);
    m_lbe_verify->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lbe_title = new QLabel(this);
    place(m_lbe_title, "m_lbe_title", 10, 20, 281, 31);
    m_lbe_title->setTextFormat(Qt::RichText);
    // Shares its place with the reply and accept buttons: it spans 370 to 480, they span 350 to
    // 410 and 420 to 480. This works because setInvitation never shows both sets together.
    m_btn_addcontacter = new QPushButton(this);
    place(m_btn_addcontacter, "m_btn_addcontacter", 370, 20, 110, 25);
    m_btn_aceept = new QPushButton(this);
    place(m_btn_aceept, "m_btn_aceept", 420, 20, 60, 25);
    m_btn_line = new QPushButton(this);
    place(m_btn_line, "m_btn_line", 15, 60, 470, 1);
    m_btn_line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_btn_reply->setText(tr("contact_reply"));
    m_btn_aceept->setText(tr("contact_accept"));
    m_btn_addcontacter->setText(tr("Add New Contacter"));

    const QString r = CWQCardStyle::radiusText();
    // The outline is one unit wide times the scale, so a scale of 1.5 gives "1.5". QString::number
    // always writes a decimal point, as a style sheet needs, whatever the locale.
    const QString b = QString::number(g_uiScale, 'g', 6);
    m_btn_addcontacter->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(71, 98, "
          "148);border:none;}QPushButton:hover{color:rgb(255,"
          "255,255);background-color: rgb(72, 99, "
          "146);}QPushButton:pressed{color:rgb(255,255,255);background-color: "
          "rgb(17, 53, 118);}");
    m_btn_reply->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r + "px;border: " + b
        + "px solid rgb(71, 98, 148);color:rgb(71, 98, 148);background-color: rgb(255, 255, "
          "255);}QPushButton:hover{color:rgb(255,255,255);background-color: rgb(72, 99, "
          "146);}QPushButton:pressed{color:rgb(255,255,255);background-color: rgb(17, 53, 118);}");
    m_btn_aceept->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(153, 214, "
          "100);border:none;}QPushButton:hover{color:rgb(255,"
          "255,255);background-color: rgb(174, 227, "
          "121);}QPushButton:pressed{color:rgb(255,255,255);background-color: "
          "rgb(132, 202, 76);}");
    m_text_view->setStyleSheet(QStringLiteral("QTextEdit{border: 0px;}"));
    const QString ground = QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(255, 255, 255);border:none;}";
    m_btn_bk->setStyleSheet(ground);
    m_btn_line->setStyleSheet(ground);
    setAttribute(Qt::WA_TranslucentBackground);
    m_backShadow = shadowOn(m_btn_bk);
    m_lineShadow = shadowOn(m_btn_line);

    connect(m_btn_addcontacter, &QPushButton::clicked, this, &CWQNewContactItem::onAddContacts);
    connect(m_btn_reply, &QPushButton::clicked, this, &CWQNewContactItem::onReply);
    connect(m_btn_aceept, &QPushButton::clicked, this, &CWQNewContactItem::onAceept);
}

CWQNewContactItem::~CWQNewContactItem() = default;

bool CWQNewContactItem::isSent() const
{
    return m_invitation->direction == WQ::INVITATIONDIRECTION_SEND;
}

bool CWQNewContactItem::setInvitation(CWQModelContactInvitation* invitation)
{
    // Beyond this point the raw pointer is kept, so the record must stay alive for as long as this
    // row may be refreshed or clicked, or be replaced by another call first.
    if (!invitation)
        return false;
    m_invitation = invitation;
    // The direction picks the other party: the invitee of a sent invitation, the inviter of a
    // received one. The name is cut before it is escaped, so the cut cannot split an entity such
    // as &amp; in the title.
    const bool sent = isSent();
    // The other party's name is the server's text: escaped before it joins the rich title.
    const QString name = CWQCardStyle::escaped(
        CWQCardStyle::cut(sent ? invitation->inviteeName : invitation->inviterName, 6));
    if (sent)
        m_lbe_title->setText(QStringLiteral("<h2><font color=#373a3d>") + tr("I send")
            + "</font><font color=#476294>" + name + "</font><font color=#373a3d>" + tr("invitation sent")
            + "</font></h2>");
    else
        m_lbe_title->setText(QStringLiteral("<h2><font color=#476294>") + name + "</font><font color=#373a3d>"
            + tr("Send to me") + tr("invitation sent") + "</font></h2>");
    QFont titleFont;
    titleFont.setPointSizeF(6.75);
    titleFont.setBold(true);
    m_lbe_title->setFont(titleFont);
    if (sent) {
        m_lbe_verify->setStyleSheet(QStringLiteral("color:rgb(153,153,153)"));
        m_lbe_verify->setText(tr("Wait for verify..."));
    } else {
        // Clears the waiting text that a sent invitation may have left if the row is used again;
        // the grey style can stay, as there is no text to colour.
        m_lbe_verify->setText(QString());
    }
    m_btn_addcontacter->setVisible(sent);
    m_btn_reply->setVisible(!sent);
    m_btn_aceept->setVisible(!sent);
    // Filled from the delegate's paint: a repaint here would paint inside the view's paint.
    m_head_btn->clearImage();
    m_head_btn->m_defaultPicture = QStringLiteral(":/images/mycard_icon_big_head.png");
    m_head_btn->setOption(CWQButtonImage::OptDirectDefault, true);
    m_head_btn->update();
    const QString photo = sent ? invitation->inviteePhotoResId : invitation->inviterPhotoResId;
    // Without a photo id the default picture set above stays in use.
    if (!photo.isEmpty()) {
        m_head_btn->setResId(photo, QStringLiteral("_96"));
        m_head_btn->update();
    }
    return true;
}

// Accepts list items that are objects or plain strings: [{"message":"Hi"},"Bye"] gives "Hi" and
// "Bye". An object without a "message" key still yields an empty message.
QStringList CWQNewContactItem::conversationMessages(const QString& conversation)
{
    QStringList messages;
    const QJsonDocument document = QJsonDocument::fromJson(conversation.toUtf8());
    if (!document.isArray()) {
        // Text that does not parse as JSON leaves a null document and is taken whole as a single
        // message, so Hello gives one message, "Hello". Empty text gives none, and neither does a
        // valid JSON object outside a list.
        if (!conversation.isEmpty() && document.isNull())
            messages << conversation;
        return messages;
    }
    for (const QVariant& item : document.toVariant().toList()) {
        if (item.type() == QVariant::Map)
            messages << item.toMap().value(QStringLiteral("message")).toString();
        else
            messages << item.toString();
    }
    return messages;
}

bool CWQNewContactItem::refreshConversation()
{
    if (!m_invitation)
        return true;
    // The record holds one text for each side; the own side is the inviter's for a sent
    // invitation.
    const QString source
        = isSent() ? m_invitation->conversationForInviter : m_invitation->conversationForInvitee;
    // Compared by content: a reply of the same length as the last one is still new.
    if (m_rendered && source == m_conversationText)
        return true;
    // Needed apart from the stored text: in a new row that text is empty, so an empty conversation
    // would otherwise look already rendered and the first call would return true.
    m_rendered = true;
    m_text_view->setPlainText(QString());
    m_conversationText = source;
    // Each message is a paragraph of plain text, exactly as it was typed.
    QTextCursor cursor(m_text_view->document());
    // The cleared document already has one empty paragraph, which takes the first message. A break
    // goes only before the later ones, so two single-line messages give two paragraphs with no
    // blank line.
    bool first = true;
    for (const QString& message : conversationMessages(source)) {
        if (!first)
            cursor.insertBlock();
        cursor.insertText(message);
        first = false;
    }
    return false;
}

void CWQNewContactItem::onAddContacts()
{
    if (!m_invitation || !isSent())
        return;
    // The mobile number is preferred and the user id is used only without one; a record with
    // neither sends nothing. The last argument, an empty string, goes with both requests.
    if (!m_invitation->inviteeMobile.isEmpty())
        contacts()->inviteContactByMobile(
            platId(), m_invitation->inviteeMobile, m_invitation->inviteeName, QString());
    else if (!m_invitation->inviteeUserUniId.isEmpty())
        contacts()->inviteContactByUserUniId(platId(), m_invitation->inviteeName,
            m_invitation->inviteePhotoResId, m_invitation->inviteeUserUniId, QString());
}

void CWQNewContactItem::onReply()
{
    if (!m_invitation)
        return;
    // Not the row's: a reload of the list rebuilds its rows while the user writes.
    static QPointer<CWQNewContactReplyDialog> open;
    // The static pointer is shared by all rows, so at most one reply dialog is kept: replying from
    // another row retires the open one along with any unsent text. QPointer turns null by itself
    // once a dialog has been deleted.
    CWQRetire::later(open.data());
    open = new CWQNewContactReplyDialog;
    // The dialog gets only the id and no record, so it does not depend on this row or its record
    // staying alive. The id has to be set before the user can confirm.
    open->invitationId = m_invitation->id;
    CWQAsk::openDialog(open, nullptr, nullptr);
}

void CWQNewContactItem::onAceept()
{
    // Only the request is sent; the row itself changes nothing on accepting.
    if (m_invitation)
        contacts()->acceptContactInvitation(platId(), m_invitation->id);
}
