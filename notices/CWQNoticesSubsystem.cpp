#include "notices/CWQNoticesSubsystem.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticesLog.h"

#include "chat/CWQChatNoticeHooks.h"

Q_LOGGING_CATEGORY(lcNotices, "vokara.notices")

void CWQNoticesSubsystem::install()
{
    static CWQNoticeServices services;
    CWQNoticeServices::install(&services);

    // The conversation list shows the notice conversation on its own page.
    CWQChatNoticeHooks& chat = CWQChatNoticeHooks::instance();
    chat.createNoticeChat = [](CWQModelChatItem* row) -> CWQBaseChat* { return new CWQNoticeChat(row); };
    chat.openNotice = [](CWQBaseChat* page, const QString& noticeUniId, const QString& dialogId) {
        if (auto* notices = qobject_cast<CWQNoticeChat*>(page))
            notices->openNotice(noticeUniId, dialogId);
    };
    chat.markNoticeRead = [](CWQBaseChat* page) {
        if (auto* notices = qobject_cast<CWQNoticeChat*>(page))
            notices->markShownNoticeRead();
    };
}
