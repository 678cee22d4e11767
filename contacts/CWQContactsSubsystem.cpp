/*
 * Plugs the contacts windows into the shell and chat hooks, so that those parts can open them
 * without knowing their classes. install() registers the resources first and then fills the hooks;
 * afterwards control arrives only through the stored functions. Dialogs opened from here are kept
 * to one of each kind, either by a shared instance or by a QPointer.
 */
#include "contacts/CWQContactsSubsystem.h"

#include "chat/CWQChatListWidgets.h"
#include "chat/CWQChatlistTab.h"
#include "contacts/CWQAddNewContactDialog.h"
#include "contacts/CWQContactDetailInfoViewEx.h"
#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQContactMicroDetailInfoViewEx.h"
#include "contacts/CWQContactsResources.h"
#include "contacts/CWQOrgSwitch.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "contacts/CWQSearchBox.h"
#include "contacts/CWQSendInviteDialog.h"
#include "modules/CWQBuilder.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQRetire.h"

#include <QLineEdit>
#include <QPointer>

namespace CWQContactsSubsystem {

namespace {
// The invitation-sent notice and the add-contact dialog are each their own owner (deleted on
// close), one of each at a time, held here by QPointer; they go with the account's windows.
QPointer<CWQSendInviteDialog> g_sentNotice;
QPointer<CWQAddNewContactDialog> g_addContact;

// Retires the dialog held so far and opens a new one in its place. The QPointer turns null by
// itself when the dialog is deleted, so no close handler has to reset it.
template <class Dialog> void openAlone(QPointer<Dialog>& held)
{
    CWQRetire::later(held.data());
    held = new Dialog;
    CWQAccountWindows::add(held);
    CWQAsk::openDialog(held, nullptr, nullptr);
}
} // namespace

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

void install()
{
    CWQContactsResources::init();

    CWQShellHooks& hooks = CWQShellHooks::instance();
    // qobject_cast gives null for a page of another class. The two hooks below check for that and
    // then do nothing.
    hooks.createContactsTab
        = [](QWidget* chatTab) { return new CWQContactFormViewEx(qobject_cast<CWQChatlistTab*>(chatTab)); };
    hooks.showContactInvitations = [](QWidget* page) {
        if (auto* tab = qobject_cast<CWQContactFormViewEx*>(page)) {
            tab->updateRightPane();
            tab->refreshContactList();
        }
    };
    hooks.setUnreadInvitationCount = [](QWidget* page, int count) {
        if (auto* tab = qobject_cast<CWQContactFormViewEx*>(page))
            tab->setUnreadInvitationCount(count);
    };
    CWQChatListWidgets& chatWidgets = CWQChatListWidgets::instance();
    chatWidgets.createSearchBox = [](QWidget* parent, int height) {
        auto* box = new CWQSearchBox(parent);
        box->setBoxSize(height, 0);
        return CWQChatListWidgets::SearchBox { box, box->edit() };
    };
    chatWidgets.createOrgSwitch = [] { return new CWQOrgSwitch; };
    hooks.showPersonalCard = &showPersonalCard;
    hooks.showContactHoverCard = [](const CWQModelMicroCard& record) {
        CWQContactMicroDetailInfoViewEx* card = CWQContactMicroDetailInfoViewEx::instance();
        // Loading comes before showing, so the popup never appears with the previous person's
        // data. The card is shared, and each call refills the same window.
        card->loadCard(record);
        card->setPopupInfo();
    };
    hooks.deleteContactHoverCard = &CWQContactMicroDetailInfoViewEx::destroy;
    hooks.runSendInviteDialog = [] { openAlone(g_sentNotice); };
    // The create menu's other entries belong to other subsystems: they keep their hook.
    auto others = hooks.runCreateEntry;
    // The earlier hook is captured by value before being overwritten; calling hooks.runCreateEntry
    // from inside would call this function again without end. Entry 3 is handled here, and other
    // entries go to the earlier hook if there was one.
    hooks.runCreateEntry = [others](int entry) {
        if (entry == 3) {
            // An open add-contact dialog is raised, which keeps what the user has typed.
            // openAlone() would replace it, as it does for the invitation notice.
            if (g_addContact)
                g_addContact->raise();
            else
                openAlone(g_addContact);
        } else if (others) {
            others(entry);
        }
    };
}

} // namespace CWQContactsSubsystem
