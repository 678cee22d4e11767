/*
 * Builds one shared dialog around a contact card view and keeps it for reuse through a file-wide
 * pointer. The first call to instance() constructs it and registers it with the account's windows;
 * later calls return the same object until it is retired. A notice that the displayed contact was
 * deleted ends in the same onCancel as the close button, which hides the window and returns the
 * card's buttons to their viewing state.
 */
#include "contacts/CWQPersonalInfoDialog.h"

#include "contacts/CWQContactDetailInfoViewEx.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQShadow.h"
#include "shell/widgets/CWQWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
CWQPersonalInfoDialog* g_dialog = nullptr;
}

CWQPersonalInfoDialog* CWQPersonalInfoDialog::instance()
{
    // A retired dialog counts as absent even though the pointer still holds it. The pointer is
    // simply replaced here, and the old object is not deleted.
    if (!g_dialog || CWQRetire::retired(g_dialog)) {
        g_dialog = new CWQPersonalInfoDialog;
        CWQAccountWindows::add(g_dialog);
    }
    return g_dialog;
}

// Lets a caller look for the dialog without creating it, which instance() would do.
bool CWQPersonalInfoDialog::exists()
{
    return g_dialog && !CWQRetire::retired(g_dialog);
}

CWQPersonalInfoDialog::CWQPersonalInfoDialog()
{
    setObjectName(QStringLiteral("CWQPersonalInfoDialog"));
    resize(scaledPixels(480), scaledPixels(500));
    m_lblTitle->hide();
    // Overrides the height from resize: the width stays at 480 and the height becomes 570, both
    // before scaling.
    setFixedHeight(scaledPixels(570));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(252, 252, 252, 255));
    setPalette(palette);
    setAutoFillBackground(true);

    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName(QStringLiteral("m_btn_close"));
    m_btnClose->setGeometry(scaledPixels(410), scaledPixels(20), scaledPixels(13), scaledPixels(13));
    m_btnClose->setStyleSheet(QStringLiteral("QPushButton{border-image: url(")
        + ":/images/btn_close_normal.png" + ");}QPushButton:hover{border-image: url("
        + ":/images/btn_close_hover.png" + ");}QPushButton:pressed{border-image: url("
        + ":/images/btn_close_pressed.png" + ");}");
    m_btnClose->hide();
    connect(m_btnClose, &QPushButton::clicked, this, &CWQPersonalInfoDialog::onCancel);

    // The card and its layout start without a parent; setLayout on m_frameWidget below adopts
    // them.
    m_card = new CWQContactDetailInfoViewEx;
    m_cardLayout = new QGridLayout;
    m_cardLayout->addWidget(m_card, 0, 0);
    auto* main = new QVBoxLayout;
    // The margin around the card holds its shadow, which only a compositor blends; elsewhere
    // it would be an opaque grey frame, and the card fills the window.
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        m_shadow = new CWQShadow(this);
        m_shadow->setBlurRadius(5);
        m_shadow->setDistance(2);
        m_shadow->setColor(QColor(127, 127, 127, 80));
        m_card->setGraphicsEffect(m_shadow);
    } else {
        main->setContentsMargins(0, 0, 0, 0);
        // A rim in the shadow's place keeps the card apart from a white page behind it.
        m_frameWidget->setStyleSheet(QStringLiteral("#CWQPersonalInfoDialogBg{border:1px solid #c7cbd2;}"));
    }

    main->addLayout(m_cardLayout);
    // Index 0 puts the title above the card although the card's layout was added first.
    main->insertWidget(0, m_lblTitle);
    m_frameWidget->setLayout(main);
    // The rim's style sheet selects this name, so the two must change together.
    m_frameWidget->setObjectName(QStringLiteral("CWQPersonalInfoDialogBg"));
    m_frameWidget->raise();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQPersonalInfoDialog::onNotifyRefresh);
}

CWQPersonalInfoDialog::~CWQPersonalInfoDialog()
{
    // The shadow outlives the card view in the widget tree: take it off first.
    if (m_card)
        m_card->setGraphicsEffect(nullptr);
    // A retired dialog can be destroyed after its successor was made; the test keeps it from
    // clearing the pointer to the new one.
    if (g_dialog == this)
        g_dialog = nullptr;
}

void CWQPersonalInfoDialog::onCancel()
{
    hide();
    m_card->saveButton()->hide();
    m_card->cancelButton()->hide();
    // Editing is offered again just for the user's own card.
    m_card->editButton()->setVisible(m_card->isOwnCard());
}

void CWQPersonalInfoDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, QString, QVariantMap mapData)
{
    // The window closes when all five tests agree: current platform, status 0, a contact deletion,
    // the updateChatList flag set, and the id of the person on the card. A missing map entry reads
    // as false or as an empty string.
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId() || statCode != 0
        || type != WQNR::NOTIFY_REFRESH_DELETE_CONTACT
        || !mapData.value(QStringLiteral("updateChatList")).toBool()
        || mapData.value(QStringLiteral("contactUniId")).toString() != m_card->userUniId())
        return;
    onCancel();
}
