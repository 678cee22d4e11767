/*
 * Takes a typed answer to a contact invitation and sends it. The opener sets invitationId after
 * construction; onSure passes it with the text to the contact module and closes, while the cancel
 * and close buttons share onCancel and send nothing. As the window has no frame, the mouse
 * handlers move it: a press stores the pointer's offset and each move applies it.
 */
#include "contacts/CWQNewContactReplyDialog.h"

#include "contacts/CWQCardStyle.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQShadow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

CWQNewContactReplyDialog::CWQNewContactReplyDialog()
{
    setObjectName(QStringLiteral("CWQNewContactReplyDialogEx"));
    resize(scaledPixels(461), scaledPixels(201));
    const auto place = [](QWidget* w, const char* name, int x, int y, int width, int height) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(scaledPixels(x), scaledPixels(y), scaledPixels(width), scaledPixels(height));
    };
    // Created first so that it lies beneath all the other widgets.
    m_lbe_bg = new QPushButton(this);
    place(m_lbe_bg, "m_lbe_bg", 1, 1, 459, 199);
    m_btn_cancel = new QPushButton(this);
    place(m_btn_cancel, "m_btn_cancel", 260, 160, 80, 25);
    m_edit_msg = new QTextEdit(this);
    place(m_edit_msg, "m_edit_msg", 30, 50, 401, 91);
    // Pasted text loses its formatting here, so the user sees what onSure will send.
    m_edit_msg->setAcceptRichText(false);
    m_edit_msg->setFont(CWQCardStyle::font(10.5));
    m_btn_sure = new QPushButton(this);
    place(m_btn_sure, "m_btn_sure", 350, 160, 80, 25);
    // Enter presses this button only while the focus is outside the text field; inside, it starts
    // a new line.
    m_btn_sure->setDefault(true);
    m_btn_close = new QPushButton(this);
    place(m_btn_close, "m_btn_close", 435, 8, 16, 16);
    m_lae_title = new QLabel(this);
    // Ends at 421, short of the close button at 435: the label is created later and would
    // otherwise lie over the button.
    place(m_lae_title, "m_lae_title", 0, 0, 421, 50);

    setWindowFlags(Qt::FramelessWindowHint);
    m_btn_sure->setText(tr("nc_sure"));
    m_btn_cancel->setText(tr("nc_cancel"));
    m_lae_title->setText(tr("Reply"));
    // Places the title near the middle by its left margin, so the resize above must come first. At
    // scale 1 the width of 461 gives 230 - 15 = 215.
    m_lae_title->setContentsMargins(
        int(width() / 2 - 15 * g_uiScale), scaledPixels(10), scaledPixels(60), scaledPixels(15));
    const QString r = CWQCardStyle::radiusText();
    m_btn_close->setStyleSheet(QStringLiteral("QPushButton{border-image: url(")
        + ":/images/btn_close_normal.png" + ");}QPushButton:hover{border-image: url("
        + ":/images/btn_close_hover.png" + ");}QPushButton:pressed{border-image: url("
        + ":/images/btn_close_pressed.png" + ");}");
    m_btn_sure->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(71, 98, "
          "148);border:none;}QPushButton:hover{color:rgb(255,"
          "255,255);background-color: rgb(72, 99, "
          "146);}QPushButton:pressed{color:rgb(255,255,255);background-color: "
          "rgb(17, 53, 118);}");
    m_btn_cancel->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(181, 170, 186);border:1px;border-color:rgb(71, "
          "98, "
          "148);}QPushButton:hover{color:rgb(255,255,255);background-color: rgb(181, 170, "
          "186);}QPushButton:pressed{color:rgb(255,255,255);background-color: rgb(181, 170, 186);}");
    m_edit_msg->setStyleSheet(QStringLiteral("QTextEdit{border:0px;}"));
    m_lbe_bg->setStyleSheet(QStringLiteral("QPushButton{border-radius:") + r
        + "px;color:rgb(255,255,255);background-color: rgb(240,241,242);border:none;}");
    connect(m_btn_sure, &QPushButton::clicked, this, &CWQNewContactReplyDialog::onSure);
    connect(m_btn_cancel, &QPushButton::clicked, this, &CWQNewContactReplyDialog::onCancel);
    connect(m_btn_close, &QPushButton::clicked, this, &CWQNewContactReplyDialog::onCancel);
    setAttribute(Qt::WA_TranslucentBackground);
    m_shadow = new CWQShadow(this);
    m_shadow->setBlurRadius(5);
    m_shadow->setDistance(2);
    m_shadow->setColor(QColor(127, 127, 127, 80));
    m_lbe_bg->setGraphicsEffect(m_shadow);
}

CWQNewContactReplyDialog::~CWQNewContactReplyDialog() = default;

void CWQNewContactReplyDialog::onSure()
{
    const QString text = m_edit_msg->toPlainText();
    // The dialog stays open after the notice, so the user can go on writing.
    if (text.isEmpty()) {
        CWQAsk::inform(this, tr("No Reply Content"));
        return;
    }
    // The invitee answers the inviter: the reply command is the one the server lets the
    // invitee send on an invitation.
    CWQBuilder::instance()->module<CWQModuleReqContact>()->replyInviteMessage(
        CWQBuilder::instance()->getCurrentUPlatId(), invitationId, text);
    // Closes as soon as the request is handed over, without looking at a result.
    close();
}

void CWQNewContactReplyDialog::onCancel()
{
    close();
}

void CWQNewContactReplyDialog::mousePressEvent(QMouseEvent* event)
{
    // Buttons and the text field take their own presses, but the title label passes them up, so
    // the title strip is the handle. A press at (500, 300) on a dialog at (450, 280) stores (50,
    // 20).
    m_dragOffset = event->globalPos() - pos();
}

void CWQNewContactReplyDialog::mouseMoveEvent(QMouseEvent* event)
{
    // Any held button drags. With the offset (50, 20), a move to (520, 310) puts the dialog at
    // (470, 290), so the grabbed point stays under the pointer.
    if (event->buttons() != Qt::NoButton)
        move(event->globalPos() - m_dragOffset);
}
