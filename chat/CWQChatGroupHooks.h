#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class CWQBaseChat;
class CWQModelChatItem;

// What the conversations ask of the groups subsystem, which lies beside them: the group
// page, the invitation answer and the member picker. The groups subsystem installs them at
// start-up; a call without an installed hook is logged once, and the group page falls back
// to a plain page.
struct CWQChatGroupHooks {
    // The page of a group or multi-send conversation; the row stays the list's.
    std::function<CWQBaseChat*(CWQModelChatItem* row)> createGroupChat;
    // The answer to an invitation into that group.
    std::function<void(const QString& dialogId, const QString& name)> openInviteConfirm;
    // The member picker in a mode (1 new group, 3 new group to forward to) with people
    // already chosen and the mode's extra data.
    std::function<void(int mode, const QStringList& members, const QVariantMap& extra)> openMemberPicker;

    static CWQChatGroupHooks& instance();
    // Logs once per hook name that nothing is installed.
    static void reportMissing(const char* hook);
};
