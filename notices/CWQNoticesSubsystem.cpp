/*
 * Connects the notice pages to the conversations, the groups and the shell by setting functions in
 * their hook objects. install() needs to run before those hooks are used; from then on the callers
 * reach the notice pages and the composer through them.
 */
#include "notices/CWQNoticesSubsystem.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeEditorWidget.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticesLog.h"

#include "chat/CWQChatNoticeHooks.h"
#include "groups/CWQGroupNoticeHooks.h"
#include "groups/CWQGroupWindows.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAccountWindows.h"

Q_LOGGING_CATEGORY(lcNotices, "vokara.notices")

namespace {

// Reuses the caller's window when it is a notice editor; null or another type fails the cast and
// gets a new one. The editor is returned so the caller can pass it in again.
QWidget* openNoticeComposer(
    QWidget* composer, const QVariantList& members, const QVariantList& departments, int count)
{
    auto* editor = qobject_cast<CWQNoticeEditorWidget*>(composer);
    if (!editor) {
        editor = new CWQNoticeEditorWidget;
        // The editor is made without a parent; closing it deletes it.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        CWQAccountWindows::add(editor);
    }
    editor->setMemberList(members);
    editor->setStructList(departments);
    editor->setChosenCount(count);
    editor->showNormal();
    editor->raise();
    return editor;
}

} // namespace

void CWQNoticesSubsystem::install()
{
    // Static, because the installed pointer is used after this function has returned.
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

    CWQGroupNoticeHooks& hooks = CWQGroupNoticeHooks::instance();
    hooks.openNoticeComposer = &openNoticeComposer;

    CWQShellHooks& shell = CWQShellHooks::instance();
    // The create menu's notice entry: the recipients first, in the member picker; the other
    // entries stay with the subsystems that set them.
    const auto runCreateEntry = shell.runCreateEntry;
    // Captures the earlier hook by value; reading the hook when it runs would find this function
    // again and recurse without end.
    shell.runCreateEntry = [runCreateEntry](int entry) {
        if (entry == 1)
            CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickNotice, {}, QString(), {}, 0);
        else if (runCreateEntry)
            runCreateEntry(entry);
    };
}
