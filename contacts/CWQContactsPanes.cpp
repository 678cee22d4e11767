/*
 * Passes each request for a pane to its installed factory, or returns null after a single warning,
 * so callers must check the result.
 */
#include "contacts/CWQContactsPanes.h"

#include "contacts/ContactsLog.h"

#include <QSet>

namespace {

// The static set exists once per Pane type, because this is a template. It silences repeated
// warnings only; a factory installed later is still picked up on the next call.
template <typename Pane>
Pane* make(const std::function<Pane*(QWidget*)>& factory, QWidget* parent, const char* what)
{
    if (factory)
        return factory(parent);
    static QSet<QString> told;
    if (!told.contains(QLatin1String(what))) {
        told.insert(QLatin1String(what));
        qCWarning(vkContacts) << "no" << what << "installed: the contacts tab shows a placeholder";
    }
    return nullptr;
}

} // namespace

CWQContactsPanes& CWQContactsPanes::instance()
{
    static CWQContactsPanes panes;
    return panes;
}

CWQPersonCardPane* CWQContactsPanes::personCard(QWidget* parent)
{
    return make(instance().createPersonCard, parent, "person card");
}

CWQInvitationListPane* CWQContactsPanes::invitationList(QWidget* parent)
{
    return make(instance().createInvitationList, parent, "invitation list");
}

CWQAccountCardPane* CWQContactsPanes::accountCard(QWidget* parent)
{
    return make(instance().createAccountCard, parent, "account card");
}
