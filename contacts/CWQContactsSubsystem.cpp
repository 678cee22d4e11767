#include "contacts/CWQContactsSubsystem.h"

#include "chat/CWQChatListWidgets.h"
#include "contacts/CWQContactFormViewEx.h"
#include "contacts/CWQOrgSwitch.h"
#include "contacts/CWQSearchBox.h"
#include "shell/CWQShellHooks.h"

#include <QLineEdit>

void CWQContactsSubsystem::install()
{
    CWQShellHooks::instance().createContactsTab = [] { return new CWQContactFormViewEx; };
    CWQChatListWidgets& chatWidgets = CWQChatListWidgets::instance();
    chatWidgets.createSearchBox = [](QWidget* parent, int height) {
        auto* box = new CWQSearchBox(parent);
        box->setBoxSize(height, 0);
        return CWQChatListWidgets::SearchBox { box, box->edit() };
    };
    chatWidgets.createOrgSwitch = [] { return new CWQOrgSwitch; };
}
