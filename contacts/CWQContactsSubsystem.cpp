#include "contacts/CWQContactsSubsystem.h"

#include "contacts/CWQAddNewContactDialog.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactMicroDetailInfoViewEx.h"
#include "contacts/CWQOrgCardResumeSummaryWidget.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "contacts/CWQSendInviteDialog.h"
#include "documents/CWQPhotoSettingDialog.h"
#include "documents/CWQPictureShowDialog.h"
#include "modules/CWQBuilder.h"
#include "shell/CWQShellHooks.h"

// Declares the resource's registration at file scope, as the resource compiler defines it.
static void registerContactsResources()
{
    Q_INIT_RESOURCE(contacts);
}

namespace CWQContactsSubsystem {

void showPersonalCard(const QString& userUniId)
{
    CWQPersonalInfoDialog* dialog = CWQPersonalInfoDialog::instance();
    CWQContactDetailInfoViewEx* card = dialog->cardView();
    card->setEmbeddedMode(true);
    // Another person's card opened from a conversation may show a hidden member.
    card->setUserUniId(userUniId, userUniId != CWQBuilder::instance()->getCurrentUserUniId());
    dialog->show();
    dialog->raise();
}

void initResources()
{
    static const bool done = (registerContactsResources(), true);
    Q_UNUSED(done);
}

void install()
{
    initResources();
    // The card's photos open in the picture viewer, a new head image goes through the crop dialog.
    CWQOrgCardResumeSummaryWidget::setViewerFactory(
        [](const QString& resId, const QStringList& resIds) -> QWidget* {
            auto* viewer = new CWQPictureShowDialog;
            viewer->setResIDList(resId, resIds);
            return viewer;
        });
    CWQContactDetailInfoViewEx::setPhotoDialogFactory([]() -> QWidget* { return new CWQPhotoSettingDialog; });
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.showPersonalCard = &showPersonalCard;
    hooks.showContactHoverCard = [](const CWQModelMicroCard& record) {
        CWQContactMicroDetailInfoViewEx* card = CWQContactMicroDetailInfoViewEx::instance();
        card->loadCard(record);
        card->setPopupInfo();
    };
    hooks.deletePersonalCardDialog = &CWQPersonalInfoDialog::destroy;
    hooks.deleteContactHoverCard = &CWQContactMicroDetailInfoViewEx::destroy;
    hooks.runSendInviteDialog = [] {
        CWQSendInviteDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setModal(true);
        dialog.exec();
    };
    // The create menu's other entries belong to other subsystems: they keep their hook.
    auto others = hooks.runCreateEntry;
    hooks.runCreateEntry = [others](int entry) {
        if (entry == 3) {
            CWQAddNewContactDialog dialog;
            dialog.exec();
        } else if (others) {
            others(entry);
        }
    };
}

} // namespace CWQContactsSubsystem
