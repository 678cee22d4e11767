/*
 * Hands the conversation list its search box and organisation switcher through creators kept in
 * one process-wide instance. The creators are looked at on each call, so one installed later
 * serves from the next call on.
 */
#include "chat/CWQChatListWidgets.h"

#include "chat/ChatLog.h"

#include <QLineEdit>

CWQChatListWidgets& CWQChatListWidgets::instance()
{
    static CWQChatListWidgets widgets;
    return widgets;
}

CWQChatListWidgets::SearchBox CWQChatListWidgets::searchBox(QWidget* parent, int height)
{
    if (instance().createSearchBox)
        return instance().createSearchBox(parent, height);
    static bool told = false;
    if (!told) {
        told = true;
        qCWarning(lcChat) << "no search box installed: the conversation list uses a plain line edit";
    }
    auto* edit = new QLineEdit(parent);
    edit->setFixedHeight(height);
    edit->setClearButtonEnabled(true);
    // Without an installed creator the widget to place and the text field are one and the same
    // object.
    return { edit, edit };
}

QWidget* CWQChatListWidgets::orgSwitch()
{
    if (instance().createOrgSwitch)
        return instance().createOrgSwitch();
    qCWarning(lcChat) << "no organisation switcher installed";
    return nullptr;
}
