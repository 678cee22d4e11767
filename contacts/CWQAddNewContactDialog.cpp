/*
 * Builds a small fixed-size form for a phone number and a name and sends an invitation from it.
 * The constructor lays the form out inside the base dialog's frame and then connects the buttons
 * to the slots by object name. Add checks both fields, hands them to the contact module and
 * closes; Cancel only closes.
 */
#include "contacts/CWQAddNewContactDialog.h"

#include "contacts/CWQCardStyle.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqContact.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QVBoxLayout>

CWQAddNewContactDialog::CWQAddNewContactDialog()
{
    setObjectName(QStringLiteral("CWQAddNewContactDialog"));
    setFixedSize(scaledPixels(306), scaledPixels(200));
    // The base dialog's title and its minimise and maximise buttons are hidden, as the form has
    // its own title label.
    m_lblTitle->hide();
    m_btnMin->hide();
    m_btnMax->hide();

    auto* vlMain = new QVBoxLayout;
    vlMain->setSpacing(0);
    auto* title = new QLabel(tr("Add New Contact"));
    title->setObjectName(QStringLiteral("lblAddNewContactTitle"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    title->setFixedHeight(scaledPixels(40));
    title->setFont(CWQCardStyle::font(10.5));
    title->setAlignment(Qt::AlignCenter);
    vlMain->addWidget(title);
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("hlineColor"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    vlMain->addWidget(line);
    // The edit comes in by reference, so the call stores the new widget in the member passed to
    // it. The top and bottom margins are given unscaled.
    const auto field = [&](const char* captionName, const QString& caption, const char* editName,
                           QLineEdit*& edit, int top, int bottom) {
        auto* row = new QHBoxLayout;
        row->setSpacing(scaledPixels(16));
        row->setContentsMargins(scaledPixels(14), scaledPixels(top), 0, scaledPixels(bottom));
        auto* label = new QLabel(caption);
        label->setObjectName(QLatin1String(captionName));
        label->setMinimumWidth(scaledPixels(40));
        label->setFont(CWQCardStyle::font(9.75));
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(editName));
        edit->setFixedSize(scaledPixels(190), scaledPixels(26));
        edit->setFont(CWQCardStyle::font(9.75));
        row->addWidget(label);
        row->addWidget(edit);
        row->addStretch();
        vlMain->addLayout(row);
    };
    field("lblAddNewContactPhone", tr("Phone"), "leNewContactPhone", leNewContactPhone, 28, 12);
    field("lblAddNewContactName", tr("Name"), "leNewContactName", leNewContactName, 0, 0);
    vlMain->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scaledPixels(10));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    const auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(QLatin1String(name));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumSize(scaledPixels(80), scaledPixels(30));
        b->setFont(CWQCardStyle::font(9.75));
        // Keeps Qt from picking this button as the one that Enter presses while a field has the
        // focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAddNewContactOk = button("btnAddNewContactOk", tr("Add"));
    btnAddNewContactCancel = button("btnAddNewContactCancel", tr("Cancel"));
    vlMain->addLayout(buttons);
    vlMain->insertWidget(0, m_lblTitle);
    // The widgets were made without a parent; setting the layout hands them to the frame, which
    // then owns them.
    m_frameWidget->setLayout(vlMain);
    m_frameWidget->setObjectName(QStringLiteral("CWQAddNewContactDialogBg"));
    vlMain->setContentsMargins(scaledPixels(14), 0, scaledPixels(14), scaledPixels(14));
    // The close button sits in the hidden title label: it moves onto the frame.
    m_titleButtons->layout()->removeWidget(m_btnClose);
    // setParent hides the widget, so show is needed afterwards, and raise puts it above the title
    // label. The position relies on the fixed width set at the start: at scale 1 the button ends
    // 10 pixels short of 306.
    m_btnClose->setParent(m_frameWidget);
    m_btnClose->move(width() - m_btnClose->width() - scaledPixels(10), scaledPixels(12));
    m_btnClose->show();
    m_btnClose->raise();

    // Only limits typing to digits. A part such as 139 has to be accepted here, so the full check
    // waits for isMobile.
    leNewContactPhone->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), leNewContactPhone));
    leNewContactPhone->setMaxLength(11);
    leNewContactName->setMaxLength(50);
    // Matches on_btnAddNewContactOk_clicked to the button of that object name. It must come after
    // the buttons are in the frame, and renaming a button or a slot alone loses the connection.
    QMetaObject::connectSlotsByName(this);
}

CWQAddNewContactDialog::~CWQAddNewContactDialog() = default;

bool CWQAddNewContactDialog::isMobile(const QString& phone)
{
    static const QRegularExpression mobile(QStringLiteral("^1[0-9]{10}$"));
    return mobile.match(phone).hasMatch();
}

void CWQAddNewContactDialog::on_btnAddNewContactOk_clicked()
{
    // A name of blanks only counts as empty. On bad input the dialog stays open with the fields as
    // they were.
    const QString name = leNewContactName->text().trimmed();
    const QString phone = leNewContactPhone->text();
    if (name.isEmpty() || !isMobile(phone)) {
        CWQAsk::inform(this, tr("please input name and phone"));
        return;
    }
    CWQBuilder::instance()->module<CWQModuleReqContact>()->inviteContactByMobile(
        CWQBuilder::instance()->getCurrentUPlatId(), phone, name, QString());
    close();
}

void CWQAddNewContactDialog::on_btnAddNewContactCancel_clicked()
{
    close();
}
