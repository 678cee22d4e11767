#pragma once

#include "core/CWQSeam.h"
#include "shell/CWQShellLog.h"

#include <QLabel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class CWQModelMicroCard;

// What the shell needs of the subsystems above it (conversations, contacts, documents):
// each subsystem's install() assigns its hooks, since the shell may not include them. An
// empty hook that is called logs once and gives an empty answer.
struct CWQShellHooks {
    // What the work bench asks of the main window's neighbours: the conversation list opens a
    // conversation (id, dialog type, name, photo) and returns its page; a new audio conference
    // is started.
    CWQHook<QWidget*(const QString& dialogId, int dialogType, const QString& name, const QString& photoResId)>
        openChatByDialogId { "openChatByDialogId", lcShell };
    CWQHook<void()> startAudioConference { "startAudioConference", lcShell };
    // Web-view settings for the process, with one message rendered to warm the engine.
    CWQHook<void()> initWebSettings { "initWebSettings", lcShell };
    // The shared hover card, which the exit takes first (the account's windows go with the
    // account, CWQAccountWindows).
    CWQHook<void()> deleteContactHoverCard { "deleteContactHoverCard", lcShell };
    CWQHook<void()> deleteClipBoardInfo { "deleteClipBoardInfo", lcShell };
    CWQHook<void()> releasePdfLibrary { "releasePdfLibrary", lcShell };
    // Waits for the picture decodes still running, which read the registry and the caches the
    // exit removes.
    CWQHook<void()> endPictureLoaders { "endPictureLoaders", lcShell };
    // The picture viewer, made on the controller's first request, and the pictures it shows
    // (the one clicked first, then the conversation's others).
    CWQHook<QWidget*()> createPictureShowDialog { "createPictureShowDialog", lcShell };
    CWQHook<void(const QString& resId, const QStringList& resIds)> showPictures { "showPictures", lcShell };
    // The region-capture window and its start (window to restore, its previous state).
    CWQHook<QWidget*()> createScreenCaptureWidget { "createScreenCaptureWidget", lcShell };
    CWQHook<void(QWidget* capture, QWidget* restore, Qt::WindowStates state)> startCapture { "startCapture",
        lcShell };
    // The QR sign-in page's code widget, made in its parent with the page's call for a fresh
    // code (a click on it), and the code text it draws.
    CWQHook<QWidget*(QWidget* parent, std::function<void()> clicked)> createQRCodeWidget {
        "createQRCodeWidget", lcShell
    };
    CWQHook<void(QWidget* widget, const QString& code)> showQRCode { "showQRCode", lcShell };
    // The modal invitation-sending dialog of the contacts subsystem.
    CWQHook<void()> runSendInviteDialog { "runSendInviteDialog", lcShell };
    // The main window's pages, made without a parent on first use; without a hook the
    // page stays empty.
    CWQHook<QWidget*()> createChatTab { "createChatTab", lcShell };
    // The contacts tab borrows public-account pages from the window's conversation tab, which
    // owns them: it is handed that tab (null without one).
    CWQHook<QWidget*(QWidget* chatTab)> createContactsTab { "createContactsTab", lcShell };
    CWQHook<QWidget*()> createDocumentsTab { "createDocumentsTab", lcShell };
    CWQHook<QWidget*()> createWorkBenchTab { "createWorkBenchTab", lcShell }; // the shell's own
    // What the main window takes from its conversations tab: the widgets it moves into its
    // own frame (each may be null; they keep their sizes) and two calls.
    struct ChatTabParts {
        QWidget* unreadBadge = nullptr; // onto the Chat button
        QWidget* invitationBadge = nullptr; // onto the Org button
        QWidget* switchOrg = nullptr; // into the title bar, with more than one real platform
        QWidget* switchOrgBadge = nullptr;
        QLabel* orgName = nullptr;
        std::function<void()> scrollToNextUnread;
        std::function<int()> unreadInvitationCount;
    };
    CWQHook<ChatTabParts(QWidget* tab)> chatTabParts { "chatTabParts", lcShell };
    // What the main window asks of its contacts tab (made by createContactsTab): open the
    // invitation list (the invitation-sent notice's link), and show the unread invitation count.
    CWQHook<void(QWidget* tab)> showContactInvitations { "showContactInvitations", lcShell };
    CWQHook<void(QWidget* tab, int count)> setUnreadInvitationCount { "setUnreadInvitationCount", lcShell };
    // The windows the main window opens in other subsystems: the settings window (the shell's
    // own), the create menu's entry (0 group, 1 notice, 2 conference, 3 add contact), a user's
    // card.
    CWQHook<void()> showSysSettingsDialog { "showSysSettingsDialog", lcShell };
    CWQHook<void(int entry)> runCreateEntry { "runCreateEntry", lcShell };
    CWQHook<void(const QString& userUniId)> showPersonalCard { "showPersonalCard", lcShell };
    // The shared mini card of a person, popped up over the main window (a card link in a
    // message, a sender's head picture).
    CWQHook<void(const CWQModelMicroCard& card)> showContactHoverCard { "showContactHoverCard", lcShell };
    // The forward dialog's "new conversation": the member picker makes it, then the message goes.
    CWQHook<void(const QVariantMap& payload)> forwardToNewChat { "forwardToNewChat", lcShell };

    // The shell's own hooks set, the others empty; a fresh table resets instance() by assignment.
    CWQShellHooks();
    static CWQShellHooks& instance();
    // Every hook, and the names of those still empty.
    QList<const CWQHookBase*> all() const;
    QStringList emptyHooks() const;
};
