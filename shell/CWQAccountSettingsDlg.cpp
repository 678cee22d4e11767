/*
 * Shows the signed-in user's picture and name and offers the card window and the logout. The
 * constructor fills the page from the main window's own card if there is one; later changes arrive
 * as notifications, which onNotifyRefresh() filters down to the user's own card. Both ways end in
 * initMyCard(), the one place that writes card data into the widgets. The two buttons change
 * nothing on the page: one calls a shell hook, the other broadcasts an exit notification.
 */
#include "shell/CWQAccountSettingsDlg.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "records/CWQModelCard.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQLabel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Equal stretches on both sides keep the widget in the middle at whatever width the page has.
void addCentred(QVBoxLayout* column, QWidget* widget, const char* rowName)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(QLatin1String(rowName));
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    column->addLayout(row);
}

} // namespace

CWQAccountSettingsDlg::CWQAccountSettingsDlg()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQAccountSettingsDlg"));
    QFont font;
    font.setPointSize(9);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    btnMyImage = new CWQButtonResImage(this);
    btnMyImage->setObjectName(QStringLiteral("btnMyImage"));
    btnMyImage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnMyImage->setMinimumSize(scaledPixels(80), scaledPixels(80));
    // The width is pinned to 80 scaled pixels by equal limits, while the height may settle between
    // 80 and 90.
    btnMyImage->setMaximumSize(scaledPixels(80), scaledPixels(90));
    btnMyImage->setFont(font);
    addCentred(verticalLayout, btnMyImage, "horizontalLayout");
    verticalLayout->addSpacing(scaledPixels(17));
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setFont(font);
    addCentred(verticalLayout, lblName, "horizontalLayout_2");
    verticalLayout->addSpacing(scaledPixels(17));
    btnViewTarnCard = new CWQButtonText(this);
    btnViewTarnCard->setObjectName(QStringLiteral("btnViewTarnCard"));
    btnViewTarnCard->setText(tr("View tarn card"));
    btnViewTarnCard->setFont(font);
    addCentred(verticalLayout, btnViewTarnCard, "horizontalLayout_3");
    verticalLayout->addSpacing(scaledPixels(37));
    btnLogout = new QPushButton(tr("Logout"), this);
    btnLogout->setObjectName(QStringLiteral("btnLogout"));
    btnLogout->setMinimumSize(scaledPixels(126), scaledPixels(26));
    btnLogout->setFont(font);
    btnLogout->setAutoDefault(false);
    addCentred(verticalLayout, btnLogout, "horizontalLayout_4");
    verticalLayout->addStretch();
    // The button slots are found through the object names set above, so renaming btnLogout or
    // btnViewTarnCard means renaming its slot too.
    QMetaObject::connectSlotsByName(this);

    // The stock picture goes in before the card is read: a card without a photo id leaves it
    // standing, and so does a missing main window.
    btnMyImage->setLocalImage(QStringLiteral(":/images/mycard_icon_head.png"));
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    if (controller && controller->mainWindow()) {
        // A local copy is enough, because initMyCard() reads the card during the call and does not
        // store the pointer.
        CWQModelCard card = controller->mainWindow()->ownCard();
        initMyCard(&card);
    }
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQAccountSettingsDlg::onNotifyRefresh);
}

CWQAccountSettingsDlg::~CWQAccountSettingsDlg() = default;

// Called by the constructor and by onNotifyRefresh(). A null card leaves the page as it is.
void CWQAccountSettingsDlg::initMyCard(CWQModelCard* orgDb)
{
    if (!orgDb)
        return;
    // An empty photo id keeps the picture shown.
    btnMyImage->setResId(orgDb->photoResId, QStringLiteral("_96"));
    CWQLabel::showName(lblName, orgDb->name);
}

// Drops events of another platform and failed ones, whose status is not 0. The signal is shared
// with the rest of the program, so most of the work here is deciding what does not concern this
// page.
void CWQAccountSettingsDlg::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    CWQBuilder* builder = CWQBuilder::instance();
    if (uPlatId != builder->getCurrentUPlatId() || statCode != 0)
        return;
    // Card details are also queried for other people. With the current user "1001", an answer for
    // "1002" stops here; otherwise a stranger's name and picture would replace the user's own.
    if (type == WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL
        && retData.value(QStringLiteral("userUniId")).toString() != builder->getCurrentUserUniId())
        return;
    if (type != WQNR::NOTIFY_REFRESH_ORG_MODIFY_CARD && type != WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL)
        return;
    // If "orgCard" is missing or holds another type, value() yields a default-constructed card
    // rather than an error.
    CWQModelCard card = retData.value(QStringLiteral("orgCard")).value<CWQModelCard>();
    initMyCard(&card);
}

void CWQAccountSettingsDlg::on_btnViewTarnCard_clicked()
{
    const CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.showPersonalCard(CWQBuilder::instance()->getCurrentUserUniId());
}

void CWQAccountSettingsDlg::on_btnLogout_clicked()
{
    // The page does not end anything itself; it announces the exit for the current platform with
    // status 0 and leaves the work to the receivers. Its own onNotifyRefresh() ignores this type.
    CWQNotifyCenter::instance()->wqNotifyRefresh(CWQBuilder::instance()->getCurrentUPlatId(),
        WQNR::NOTIFY_REFRESH_MENU_EXIT, 0, QString(), QVariantMap());
}
