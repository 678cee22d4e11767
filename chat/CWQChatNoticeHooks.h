#pragma once

#include "chat/ChatLog.h"
#include "core/CWQSeam.h"

#include <QList>
#include <QString>

class CWQBaseChat;
class CWQModelChatItem;

// What the conversations ask of the notices subsystem above them: the page of the notice
// conversation and the notice it shows. The notices subsystem installs them at start-up; an
// empty hook that is called logs once and gives an empty answer (the list then shows the
// notice row on an empty page, never on a chat with an input box).
struct CWQChatNoticeHooks {
    // The page of the notice conversation (dialog type -3); the row stays the list's.
    CWQHook<CWQBaseChat*(CWQModelChatItem* row)> createNoticeChat { "createNoticeChat", lcChat };
    // Shows a notice on that page (an empty id: the list, when nothing is shown yet); going
    // back returns to the conversation dialogId.
    CWQHook<void(CWQBaseChat* page, const QString& noticeUniId, const QString& dialogId)> openNotice {
        "openNotice", lcChat
    };
    // The notice conversation is read: the replies of the notice its page shows become read.
    CWQHook<void(CWQBaseChat* page)> markNoticeRead { "markNoticeRead", lcChat };

    static CWQChatNoticeHooks& instance();
    // Every hook, for the wiring check.
    QList<const CWQHookBase*> all() const;
};
