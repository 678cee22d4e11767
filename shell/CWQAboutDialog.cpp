/*
 * Builds the about page and runs its update check, web link and feedback button. A click on the
 * update button sends a request marked with kUpdateTag; the answer comes back later through the
 * notify center, and onNotifyRefresh() picks it out by that tag and opens one of two windows,
 * update offered or already newest. Both windows delete themselves when closed, and their
 * destroyed() signal resets the page's pointers so that the next answer creates a new one. The
 * widgets' object names are part of the wiring, because the click and link slots are connected by
 * name.
 */
#include "shell/CWQAboutDialog.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/widgets/CWQImageRectDlg.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Serves both as the visible link text and as the host in webSiteAddress(), so the two cannot
// drift apart.
const QString kWebSiteHost = QStringLiteral("www.vokara.example");

QFont pageFont()
{
    QFont font;
    font.setPointSize(9);
    return font;
}

} // namespace

// Sent with the page's update query and compared with "reqTag" in the answer; the same constant
// has to be used on both sides.
const QString CWQAboutDialog::kUpdateTag = QStringLiteral("reqTagSysSettings");

QString CWQAboutDialog::webSiteAddress()
{
    return QStringLiteral("https://") + kWebSiteHost;
}

CWQAboutDialog::CWQAboutDialog()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQAboutDialog"));
    const QFont font = pageFont();
    // The name given here becomes the object name, which connectSlotsByName() needs to find the
    // widget. The font is captured by reference, so the helper must not outlive the constructor.
    auto label = [this, &font](const char* name, const QString& text) {
        auto* widget = new QLabel(text, this);
        widget->setObjectName(QLatin1String(name));
        widget->setFont(font);
        return widget;
    };
    auto button = [this, &font](const char* name, const QString& text) {
        auto* widget = new QPushButton(text, this);
        widget->setObjectName(QLatin1String(name));
        widget->setFont(font);
        widget->setFixedSize(scaledPixels(80), scaledPixels(26));
        // Inside a dialog an auto-default button can be pressed by the Enter key; these react to a
        // deliberate click.
        widget->setAutoDefault(false);
        return widget;
    };
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* copyright = label("copyright", tr("Copyright (C) 2014-2026 Vokara Ltd. All rights reserved."));
    copyright->setWordWrap(true);
    verticalLayout->addWidget(copyright);
    verticalLayout->addSpacing(scaledPixels(10));
    verticalLayout->addWidget(label("tel", tr("Support: +86 400 000 0000")));
    verticalLayout->addSpacing(scaledPixels(10));
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(0);
    horizontalLayout->addWidget(label("website", tr("WebSite: ")));
    // Created empty because the link is filled in further down; the name "web" is what ties it to
    // on_web_linkActivated().
    web = label("web", QString());
    horizontalLayout->addWidget(web);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addSpacing(scaledPixels(30));
    auto* gridLayout = new QGridLayout;
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(scaledPixels(30));
    gridLayout->addWidget(label("verInfo", tr("Version Info")), 0, 0);
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(0);
    // Narrower gaps than the designed 50 px, so the version fits the page beside the button.
    horizontalLayout_2->addSpacing(scaledPixels(20));
    ver = label("ver", QString());
    horizontalLayout_2->addWidget(ver);
    horizontalLayout_2->addSpacing(scaledPixels(20));
    gridLayout->addLayout(horizontalLayout_2, 0, 1);
    btnUpdate = button("btnUpdate", tr("Check update"));
    gridLayout->addWidget(btnUpdate, 0, 2);
    // The expanding spacer in the fourth column takes up the spare width, which keeps the texts
    // and buttons of both rows together on the left.
    gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    QLabel* lblFeed = label("lblFeed", QString());
    gridLayout->addWidget(lblFeed, 1, 0);
    gridLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    btnFeedBack = button("btnFeedBack", QString());
    gridLayout->addWidget(btnFeedBack, 1, 2);
    verticalLayout->addLayout(gridLayout);
    verticalLayout->addStretch();
    // Connects the on_<object name>_<signal> slots, such as on_btnUpdate_clicked() to btnUpdate.
    // It looks at the children existing now, so a widget created or named after this line would
    // stay unconnected. onNotifyRefresh() does not follow that pattern and is connected by hand
    // below.
    QMetaObject::connectSlotsByName(this);

    // The href is just a marker that makes the label emit linkActivated(); the slot ignores it and
    // opens webSiteAddress().
    web->setText(
        QStringLiteral("<a href=\"RELOGIN_ACTION\" style=\"color: #000000;\">%1</a>").arg(kWebSiteHost));
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // The major version is text and the minor one a number: "5.0" and 12 give "Vokara5.0 (12)"
    // where the name is not translated.
    ver->setText(tr("Vokara") + settings->getMajorVersion() + QStringLiteral(" (")
        + QString::number(settings->getMinVerion()) + QStringLiteral(")"));
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQAboutDialog::onNotifyRefresh);
    lblFeed->setText(tr("Feed back"));
    btnFeedBack->setText(tr("Feed"));
}

CWQAboutDialog::~CWQAboutDialog() = default;

// The notify center reports many kinds of events for more than one requester, so an answer has to
// match the current platform, the update query type and this page's tag before it opens a window.
// Without the tag check, a query made elsewhere would pop up a window here.
void CWQAboutDialog::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& retData)
{
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId()
        || type != WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE
        || retData.value(QStringLiteral("reqTag")).toString() != kUpdateTag)
        return;
    // A missing "needupdate" reads as 0 and so takes this branch as well; an update is offered for
    // the value 1 alone.
    if (retData.value(QStringLiteral("needupdate")).toInt() != 1) {
        createNewestVersinDlg();
        return;
    }
    // Has to come first, since it sets updateInfoDlg when no window is open. The text is refreshed
    // last, after the address, description and both version parts have been handed over.
    createUpdateInfoDlg();
    updateInfoDlg->setUrl(retData.value(QStringLiteral("url")).toString());
    updateInfoDlg->setDesc(retData.value(QStringLiteral("desc")).toString());
    updateInfoDlg->setVersionMajor(retData.value(QStringLiteral("versionMajor")).toString());
    updateInfoDlg->setVersionMin(retData.value(QStringLiteral("versionMin")).toString());
    updateInfoDlg->updateInfoWidget->updateInfoText();
}

void CWQAboutDialog::on_web_linkActivated(const QString&)
{
    CWQUtil::openWebPage(0, 0, webSiteAddress());
}

void CWQAboutDialog::on_btnUpdate_clicked()
{
    // Without the module the click has no effect. The result is not available here; it arrives in
    // onNotifyRefresh().
    if (auto* module = CWQBuilder::instance()->module<CWQModuleReqSysSettings>())
        module->queryUpdatePackage(kUpdateTag);
}

// Runs on destroyed() of either window, so it must not touch the windows themselves; it merely
// forgets the pointers.
void CWQAboutDialog::closeUpdateInfoDlg()
{
    updateInfoDlg = nullptr;
    newestVersionDlg = nullptr;
}

// A second answer while the window is open reuses it: showNormal() brings it back if minimized and
// raise() puts it in front. A new window is created when the pointer is null.
void CWQAboutDialog::createUpdateInfoDlg()
{
    if (!updateInfoDlg) {
        updateInfoDlg = new CWQUpdateInfoDlg;
        updateInfoDlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(updateInfoDlg, &QObject::destroyed, this, &CWQAboutDialog::closeUpdateInfoDlg);
    }
    updateInfoDlg->showNormal();
    updateInfoDlg->raise();
}

void CWQAboutDialog::createNewestVersinDlg()
{
    if (!newestVersionDlg) {
        newestVersionDlg = new CWQNewestVersionDlg;
        newestVersionDlg->setAttribute(Qt::WA_DeleteOnClose);
        // The window deletes itself on close. Without this connection newestVersionDlg would keep
        // pointing to the deleted object and the next answer would use it.
        connect(newestVersionDlg, &QObject::destroyed, this, &CWQAboutDialog::closeUpdateInfoDlg);
    }
    newestVersionDlg->showNormal();
    newestVersionDlg->raise();
}

void CWQAboutDialog::on_btnFeedBack_clicked()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    // The feedback window is opened for the main window; with no controller or no main window the
    // click does nothing.
    if (controller && controller->mainWindow())
        CWQFeedBackWidget::openFor(controller->mainWindow());
}

// Fills the frame inherited from CWQMovedDialog with a banner and one line of text. The inherited
// title label is placed in the layout but hidden, and a hidden widget takes no room there. Cancel
// is hidden too, which leaves a single button to acknowledge the message.
CWQNewestVersionDlg::CWQNewestVersionDlg()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQNewestVersionDlg"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(300), scaledPixels(260));
    auto* vlMain = new QVBoxLayout(m_frameWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->insertWidget(0, m_lblTitle);
    auto* banner = new CWQImageRectDlg(m_frameWidget);
    banner->setObjectName(QStringLiteral("updateTopLogBk"));
    banner->setMinimumSize(scaledPixels(300), scaledPixels(100));
    vlMain->addWidget(banner);
    vlMain->addSpacing(scaledPixels(30));
    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->addSpacing(scaledPixels(20));
    auto* lblNewest = new QLabel(m_frameWidget);
    lblNewest->setObjectName(QStringLiteral("lblNewest"));
    lblNewest->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lblNewest->setMinimumHeight(scaledPixels(30));
    QFont font;
    // setPointSizeF() is needed for the half point; setPointSize() takes whole numbers.
    font.setPointSizeF(13.5);
    lblNewest->setFont(font);
    horizontalLayout_3->addWidget(lblNewest);
    horizontalLayout_3->addStretch();
    vlMain->addLayout(horizontalLayout_3);
    vlMain->addStretch();
    m_frameWidget->raise();
    m_lblTitle->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQNewestVersionDlgBg"));
    // The button bar is set up before its buttons are changed, the same order as in
    // CWQCloseConfirmDlg.
    initButtonBar();
    m_btnCancel->hide();
    m_btnOK->setText(tr("Got it"));
    lblNewest->setText(tr("The current version is newest!"));
}

CWQNewestVersionDlg::~CWQNewestVersionDlg() = default;
