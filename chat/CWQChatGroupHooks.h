#pragma once

#include "chat/ChatLog.h"
#include "core/CWQSeam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CWQBaseChat;
class CWQModelChatItem;

// What the conversations ask of the groups subsystem, which lies beside them: the group
// page, the invitation answer and the member picker. The groups subsystem installs them at
// start-up; an empty hook that is called logs once and gives an empty answer (the list then
// opens a group on a plain page).
struct CWQChatGroupHooks {
    // The page of a group or multi-send conversation; the row stays the list's.
    CWQHook<CWQBaseChat*(CWQModelChatItem* row)> createGroupChat { "createGroupChat", lcChat };
    // The answer to an invitation into that group.
    CWQHook<void(const QString& dialogId, const QString& name)> openInviteConfirm { "openInviteConfirm", lcChat };
    // The member picker in a mode (1 new group, 3 new group to forward to) with people
    // already chosen and the mode's extra data.
    CWQHook<void(int mode, const QStringList& members, const QVariantMap& extra)> openMemberPicker {
        "openMemberPicker", lcChat
    };

    static CWQChatGroupHooks& instance();
    // Every hook, for the wiring check.
    QList<const CWQHookBase*> all() const;
};
