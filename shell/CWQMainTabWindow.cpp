#include "shell/CWQMainTabWindow.h"

#include "core/CWQCommonFile.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
#include "platform/desktop/NativeWindow.h"
#include "shell/CWQCloseConfirmDlg.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabForms.h"
#include "shell/CWQOfflineNotice.h"
#include "shell/CWQPemtoLauncher.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQStartup.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQWidget.h"
#include "shell/widgets/CWQWidgetStyle.h"
#include "store/CKLOrganizaionDB.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>

#include <memory>

namespace {
// The start-up update query goes once per process, however often the window is made.
bool g_updateQueried = false;

// The versions whose offer the user closed while this client runs.
QSet<QString>& declinedVersions()
{
    static QSet<QString> versions;
    return versions;
}

const QString kHeadPicture = QStringLiteral(":/images/mycard_icon_head.png");
} // namespace

CWQMainTabWindow::CWQMainTabWindow(QWidget* parent)
    : CWQMovedDialog(parent)
    , ui(new Ui_CWQMainTabWindow)
{
    QBoxLayout* vlMain = setupFrameForm(ui);
    m_titleHeight = quint16(scaledPixels(42));
    m_lblTitle->setObjectName(QStringLiteral("lblMainTabTitle"));
    m_lblTitle->setFixedHeight(m_titleHeight);
    m_titleButtons->setFixedHeight(m_titleHeight);
    m_lblTitle->setText(windowTitle());
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->setSpacing(0);
    m_frameWidget->setObjectName(QStringLiteral("CWQMainTabWindowBg"));
    m_frameWidget->raise();
    connect(ui->tabbtnChat, &CWQButtonBase::leftDoubleClicked, this,
        &CWQMainTabWindow::on_tabbtnChat_leftDoubleClicked);
    connect(ui->tabbtnChat, &QPushButton::clicked, this, &CWQMainTabWindow::on_tabbtnChat_clicked);
    connect(ui->tabbtnOrg, &QPushButton::clicked, this, &CWQMainTabWindow::on_tabbtnOrg_clicked);
    connect(ui->tabbtnDoc, &QPushButton::clicked, this, &CWQMainTabWindow::on_tabbtnDoc_clicked);
    connect(ui->tabbtnWork, &QPushButton::clicked, this, &CWQMainTabWindow::on_tabbtnWork_clicked);
    connect(ui->tabbtnSettings, &QPushButton::clicked, this, &CWQMainTabWindow::on_tabbtnSettings_clicked);
    connect(ui->tabbtnCreateGroup, &QPushButton::clicked, this, [this] { on_tabbtnCreateGroup_clicked(); });
    connect(ui->btnMyHeader, &QPushButton::clicked, this, &CWQMainTabWindow::on_btnMyHeader_clicked);

    // Along the foot, under the tab bar and the pages: the head picture only greys.
    m_offlineNotice = new CWQOfflineNotice(this);
    ui->vlMain->addWidget(m_offlineNotice);

    setDefaultHeadPicture();
    on_tabbtnChat_clicked();
    if (!g_updateQueried) {
        CWQRegistryLink::queryUpdatePackage(QStringLiteral("reqTagMainTab"));
        g_updateQueried = true;
    }

    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    connect(center, &CWQNotifyCenter::notifyRefresh, this, &CWQMainTabWindow::onNotifyRefresh);
    connect(center, &CWQNotifyCenter::notifyUserStatus, this, &CWQMainTabWindow::onNotifyUserStatus);
    // Only once the window listens: a card answer emitted before is already in the store, one
    // emitted after reaches the window.
    loadOwnCard();
}

CWQMainTabWindow::~CWQMainTabWindow()
{
    // The conversation list page is made without a parent, the others belong to the stack.
    if (m_chatlistTab) {
        ui->stackedWidget->removeWidget(m_chatlistTab);
        delete m_chatlistTab;
    }
    delete ui;
}

QString CWQMainTabWindow::organisationName() const
{
    return m_orgName ? m_orgName->text() : QString();
}

void CWQMainTabWindow::setDefaultHeadPicture()
{
    ui->btnMyHeader->m_defaultPicture = kHeadPicture;
    ui->btnMyHeader->setOption(CWQButtonImage::OptDirectDefault, true);
}

void CWQMainTabWindow::loadOwnCard()
{
    CWQBuilder* builder = CWQBuilder::instance();
    std::unique_ptr<CWQModelCard> card(
        CKLOrganizaionDB::getCard(builder->getCurrentUPlatId(), builder->getCurrentUserUniId()));
    if (card)
        applyOwnCard(*card);
    else if (auto* org = builder->module<CWQModuleReqOrg>())
        // A first sign-in has no card of its own stored yet: its answer (notification
        // 12004 for this user) gives the window and the account page the user's name.
        org->getTarnCardDetail(builder->getCurrentUPlatId(), builder->getCurrentUserUniId());
}

void CWQMainTabWindow::applyOwnCard(const CWQModelCard& card)
{
    ui->btnMyHeader->setResId(card.photoResId, QStringLiteral("_96"));
    ui->btnMyHeader->update();
    m_ownCard = card;
}

namespace {

// The page of a tab whose subsystem is not part of this run: it says why when the feature
// module did not load.
QWidget* missingPage()
{
    auto* page = new CWQWidget;
    const QString why = CWQStartup::featuresMissing();
    if (!why.isEmpty()) {
        auto* layout = new QVBoxLayout(page);
        auto* text = new QLabel(why, page);
        text->setObjectName(QStringLiteral("lblFeaturesMissing"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }
    return page;
}

} // namespace

QWidget* CWQMainTabWindow::showPage(QWidget*& page, const std::function<QWidget*()>& make, QWidget* button)
{
    if (!page) {
        page = make();
        if (!page)
            page = missingPage(); // the subsystem is not part of this run
        ui->stackedWidget->addWidget(page);
    }
    ui->stackedWidget->setCurrentWidget(page);
    if (auto* tab = qobject_cast<QPushButton*>(button))
        tab->setChecked(true);
    return page;
}

void CWQMainTabWindow::on_tabbtnChat_clicked()
{
    const bool first = !m_chatlistTab;
    showPage(
        m_chatlistTab, [] { return CWQShellHooks::instance().createChatTab(); }, ui->tabbtnChat);
    if (first)
        adoptChatlistWidgets();
}

void CWQMainTabWindow::adoptChatlistWidgets()
{
    const CWQShellHooks& hooks = CWQShellHooks::instance();
    if (hooks.chatTabParts)
        m_chatParts = hooks.chatTabParts(m_chatlistTab);
    auto place = [](QWidget* widget, QWidget* parent, int x, int y) {
        if (!widget)
            return;
        const QSize size = widget->size();
        // A part its owner hid (a badge at 0) stays hidden in its new place.
        const bool hiddenByOwner = widget->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && widget->testAttribute(Qt::WA_WState_Hidden);
        widget->setParent(parent);
        widget->setFixedSize(size);
        widget->move(x, y);
        widget->setVisible(!hiddenByOwner);
    };
    place(m_chatParts.unreadBadge, ui->tabbtnChat, scaledPixels(40), scaledPixels(12));
    place(m_chatParts.invitationBadge, ui->tabbtnOrg, scaledPixels(40), scaledPixels(12));
    QWidget* switchOrg = m_chatParts.switchOrg;
    QWidget* badge = m_chatParts.switchOrgBadge;
    if (switchOrg) {
        place(switchOrg, m_lblTitle, scaledPixels(10), (m_titleHeight - switchOrg->height()) / 2);
        if (badge) {
            const QPoint corner = switchOrg->geometry().topRight();
            place(badge, m_lblTitle, corner.x() + scaledPixels(4) - badge->width() / 2,
                corner.y() - badge->height() / 2);
        }
    } else if (badge) {
        // The unread count of the other platforms, without a switch button of its own.
        place(badge, m_lblTitle, scaledPixels(10), (m_titleHeight - badge->height()) / 2);
    }
    m_orgName = m_chatParts.orgName;
    if (!m_orgName) {
        // No conversations subsystem: the window names the organisation itself.
        m_orgName = new QLabel;
        CWQLabel::showName(m_orgName, CWQBuilder::instance()->getCurrentOrgName());
    }
    m_orgName->setObjectName(QStringLiteral("lblOrgName"));
    m_orgName->setParent(m_lblTitle);
    m_orgName->setFixedHeight(m_titleHeight);
    m_orgName->setFixedWidth(m_orgName->sizeHint().width());
    QWidget* left = switchOrg ? switchOrg : badge;
    m_orgName->move(left ? left->geometry().right() + 1 + scaledPixels(22) : scaledPixels(10), 0);
    m_orgName->show();
}

void CWQMainTabWindow::on_tabbtnChat_leftDoubleClicked()
{
    if (m_chatParts.scrollToNextUnread)
        m_chatParts.scrollToNextUnread();
}

void CWQMainTabWindow::on_tabbtnOrg_clicked()
{
    const CWQShellHooks& hooks = CWQShellHooks::instance();
    // The contacts tab borrows public-account pages from this window's conversation list.
    showPage(
        m_contactsTab, [this, &hooks] { return hooks.createContactsTab(m_chatlistTab); }, ui->tabbtnOrg);
    // A contacts tab made after the invitations arrived learns their count here.
    if (m_chatParts.unreadInvitationCount)
        hooks.setUnreadInvitationCount(m_contactsTab, m_chatParts.unreadInvitationCount());
}

void CWQMainTabWindow::on_tabbtnDoc_clicked()
{
    showPage(
        m_documentsTab, [] { return CWQShellHooks::instance().createDocumentsTab(); }, ui->tabbtnDoc);
    QMetaObject::invokeMethod(m_documentsTab, "onQueryFiles");
}

void CWQMainTabWindow::on_tabbtnWork_clicked()
{
    showPage(
        m_workBenchTab, [] { return CWQShellHooks::instance().createWorkBenchTab(); }, ui->tabbtnWork);
}

bool CWQMainTabWindow::toldFeaturesMissing(const CWQHookBase& hook)
{
    const QString why = CWQStartup::featuresMissing();
    if (hook.isSet() || why.isEmpty())
        return false;
    CWQAsk::inform(this, why, this);
    return true;
}

void CWQMainTabWindow::on_tabbtnSettings_clicked()
{
    CWQShellHooks::instance().showSysSettingsDialog();
}

void CWQMainTabWindow::on_tabbtnCreateGroup_clicked(QWidget* anchor)
{
    if (!anchor)
        anchor = ui->tabbtnCreateGroup;
    // Parentless, so the window's style sheet does not reach it, yet tied to the window's life.
    auto* menu = new QMenu;
    menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);
    CWQWidgetStyle::setTranslucentWhenComposited(menu);
    QFont font = menu->font();
    font.setPointSizeF(9.75);
    menu->setFont(font);
    QString padding;
    for (int value : { 2, 30, 2, 30 })
        padding += QString::number(value * g_uiScale, 'g') + QStringLiteral("px ");
    menu->setStyleSheet(
        QStringLiteral("QMenu          { border: 1px solid white; border-radius: 6px; "
                       "background-color: white;}QMenu::item    { border: 1px solid transparent; "
                       "padding:")
        + padding
        + QStringLiteral(";}QMenu::item:selected { border: 1px solid #6FCAF0; border-radius: 6px;}"));
    const char* entries[] = { "New Group", "New Notice", "New Conference", "Add contact" };
    for (int i = 0; i < 4; ++i)
        menu->addAction(tr(entries[i]))->setData(i);
    connect(menu, &QMenu::triggered, this, &CWQMainTabWindow::onbtnNewAdd_MenuTriggered);
    // A sign-out or exit that retires the window takes its open menu too.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    const QPoint at = mapToGlobal(anchor->mapTo(this, QPoint(0, 0)));
    CWQAsk::popup(menu, QPoint(at.x() + anchor->width() - 15, at.y() - 10));
}

void CWQMainTabWindow::onbtnNewAdd_MenuTriggered(QAction* action)
{
    // The member picker, the conference manager and the add-contact dialog belong to the
    // subsystems above the shell; each entry reaches them through its hook.
    if (!toldFeaturesMissing(CWQShellHooks::instance().runCreateEntry))
        CWQShellHooks::instance().runCreateEntry(action->data().toInt());
}

void CWQMainTabWindow::on_btnMyHeader_clicked()
{
    if (!toldFeaturesMissing(CWQShellHooks::instance().showPersonalCard))
        CWQShellHooks::instance().showPersonalCard(CWQBuilder::instance()->getCurrentUserUniId());
}

void CWQMainTabWindow::on_tabbtnPemto_clicked()
{
    CWQPemtoLauncher::of(this)->launchOrActivate(m_ownCard.name);
}

void CWQMainTabWindow::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    if (type == WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT) {
        forcedLogout(retData.value(QStringLiteral("reason")).toString());
        return;
    }
    CWQBuilder* builder = CWQBuilder::instance();
    if (uPlatId != builder->getCurrentUPlatId())
        return;
    switch (type) {
    case WQNR::NOTIFY_TRAYICON_SETTINGS:
        on_tabbtnSettings_clicked();
        break;
    case WQNR::NOTIFY_SHOW_INVITE_DETAIL:
        // The invitation-sent notice's link: the contacts page with its invitation list.
        if (statCode == 0 && retData.value(QStringLiteral("obj")).toString() == QLatin1String("invite")) {
            on_tabbtnOrg_clicked();
            CWQShellHooks::instance().showContactInvitations(m_contactsTab);
        }
        break;
    case WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD:
        if (statCode == 0)
            applyOwnCard(retData.value(QStringLiteral("orgCard")).value<CWQModelCard>());
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL:
        if (statCode == 0
            && retData.value(QStringLiteral("userUniId")).toString() == builder->getCurrentUserUniId())
            applyOwnCard(retData.value(QStringLiteral("orgCard")).value<CWQModelCard>());
        break;
    case WQNR::NOTIFY_REFRESH_LIBBASE_FOLDER_COUNT:
        if (m_documentsTab && builder->getLibbaseEnabled(uPlatId))
            QMetaObject::invokeMethod(m_documentsTab, "resetDocumentList");
        break;
    case WQNR::NOTIFY_REFRESH_ORG_QUERY_PEMTOWARE_MANAGER:
        // Asked for a launch (not the sign-in's own query): the answer itself is not looked at.
        if (!retData.value(QStringLiteral("sync")).toBool())
            on_tabbtnPemto_clicked();
        break;
    case WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE:
        showUpdateNotice(statCode, retData);
        break;
    default:
        break;
    }
}

void CWQMainTabWindow::showUpdateNotice(int statCode, const QVariantMap& retData)
{
    const QString tag = retData.value(QStringLiteral("reqTag")).toString();
    const bool startUp = tag == QLatin1String("reqTagMainTab");
    // The about page's answers are its own.
    if (statCode != 0 || (!startUp && tag != QLatin1String("reqTagTimer")))
        return;
    if (retData.value(QStringLiteral("needupdate")).toInt() != 1)
        return;
    const QString versionMin = retData.value(QStringLiteral("versionMin")).toString();
    // The periodic query does not offer again the version the user chose to skip; neither
    // query offers again, while the client runs, a version whose offer the user closed.
    if (!startUp && versionMin == CWQSettingsGlobal::instance()->getIgnoreMinVersion())
        return;
    if (declinedVersions().contains(versionMin))
        return;
    createUpdateInfoDlg();
    m_updateInfo->url = retData.value(QStringLiteral("url")).toString();
    m_updateInfo->desc = retData.value(QStringLiteral("desc")).toString();
    m_updateInfo->versionMajor = retData.value(QStringLiteral("versionMajor")).toString();
    m_updateInfo->versionMin = versionMin;
    m_updateInfo->updateInfoText();
}

CWQUpdateInfoWidget* CWQMainTabWindow::updateInfoPanel() const
{
    return m_updateInfo;
}

void CWQMainTabWindow::createUpdateInfoDlg()
{
    if (!m_updateInfo) {
        m_updateInfo = new CWQUpdateInfoWidget(this);
        m_updateInfo->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_updateInfo, &CWQUpdateInfoWidget::declined, this,
            [](const QString& versionMin) { declinedVersions().insert(versionMin); });
    }
    placeUpdateInfo();
    m_updateInfo->show();
    m_updateInfo->raise();
}

void CWQMainTabWindow::placeUpdateInfo()
{
    if (m_updateInfo)
        m_updateInfo->move(width() - 30 - m_updateInfo->width(), height() - 30 - m_updateInfo->height());
}

void CWQMainTabWindow::resizeEvent(QResizeEvent* event)
{
    CWQMovedDialog::resizeEvent(event);
    placeUpdateInfo();
}

void CWQMainTabWindow::moveEvent(QMoveEvent* event)
{
    CWQMovedDialog::moveEvent(event);
    placeUpdateInfo();
}

void CWQMainTabWindow::forcedLogout(const QString& reason)
{
    // One sign-out ends the session once, however many platforms repeat the push.
    if (m_loggedOut)
        return;
    m_loggedOut = true;
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        CWQRegistryLink::currentUPlatId(), WQNR::NOTIFY_REFRESH_MAINWINDOWQUIT, 0, QString());
    CWQRegistryLink::setQuitStatus(true);
    CWQRegistryLink::removeAllPlat(true);
    // What was open here asked about a session that has ended; the account's own windows
    // (cards, editors) could still act for it.
    CWQAsk::closeAll();
    CWQAccountWindows::retireAll();
    hide();
    // The server's words, shown as plain text: they are not ours to interpret as mark-up. Once
    // read, back to the sign-in window, which repeats the reason; the controller replaces this
    // window. An exit meanwhile takes the box with the window.
    CWQAsk::inform(nullptr, reason, this, [reason] {
        QMetaObject::invokeMethod(
            CWQDeamonWidget::instance(), "returnToSignIn", Qt::QueuedConnection, Q_ARG(QString, reason));
    });
}

void CWQMainTabWindow::onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString&)
{
    if (uPlatId != CWQRegistryLink::currentUPlatId() && !CWQRegistryLink::quitStatus())
        return;
    if (userStatus == WQ::WQUserOnline) {
        ui->btnMyHeader->clearImage();
        setDefaultHeadPicture();
        ui->btnMyHeader->setResId(m_ownCard.photoResId, QStringLiteral("_96"));
        ui->btnMyHeader->update();
        return;
    }
    QPixmap grey = ui->btnMyHeader->m_pixmap;
    CWQCommon::grayPixmap(grey);
    if (!grey.isNull()) {
        ui->btnMyHeader->setImage(grey);
        ui->btnMyHeader->update();
    }
}

void CWQMainTabWindow::onBtnCloseClicked()
{
    if (CWQRegistryLink::quitStatus())
        return;
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (settings->isAlertWhenClose()) {
        auto* confirm = new CWQCloseConfirmDlg;
        connect(confirm, &CWQCloseConfirmDlg::msgMainWindowHide, this, &CWQMainTabWindow::putAway);
        CWQAsk::openDialog(confirm, nullptr, this);
        return;
    }
    if (settings->isExitWhenClose()) {
        QMetaObject::invokeMethod(
            CWQDeamonWidget::instance(), &CWQDeamonWidget::onMenuExit, Qt::QueuedConnection);
        return;
    }
    putAway();
}

void CWQMainTabWindow::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = focusWidget();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && focus && isAncestorOf(focus)
        && focus->testAttribute(Qt::WA_InputMethodEnabled)) {
        focus->clearFocus();
        return;
    }
    CWQMovedDialog::keyPressEvent(event);
}

void CWQMainTabWindow::putAway()
{
    if (CWQDeamonWidget::isTrayIconDocked())
        hide();
    else if (NativeWindow::canBringBackMinimized())
        showMinimized();
    // Else nothing could bring it back: no tray icon, and no window manager, so no task bar
    // entry or window list for a minimised window; it stays where it is.
}
