#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

class CWQModelMicroCard;

// What the shell needs of the subsystems above it (conversations, contacts, documents):
// they install these at start-up, since the shell may not include them. An empty hook
// means the subsystem is not part of this program, and its step is skipped.
struct CWQShellHooks {
    // What the work bench asks of the main window's neighbours: the conversation list opens a
    // conversation (id, dialog type, name, photo) and returns its page; a new audio conference
    // is started.
    std::function<QWidget*(
        const QString& dialogId, int dialogType, const QString& name, const QString& photoResId)>
        openChatByDialogId;
    std::function<void()> startAudioConference;
    // Web-view settings for the process, with one message rendered to warm the engine.
    std::function<void()> initWebSettings;
    // Shared windows of other subsystems that the controller deletes at a switch or exit.
    std::function<void()> deletePersonalCardDialog;
    std::function<void()> deleteContactHoverCard;
    std::function<void()> deleteClipBoardInfo;
    std::function<void()> releasePdfLibrary;
    // The picture viewer, made on the controller's first request.
    std::function<QWidget*()> createPictureShowDialog;
    // The region-capture window and its start (window to restore, its previous state).
    std::function<QWidget*()> createScreenCaptureWidget;
    std::function<void(QWidget* capture, QWidget* restore, Qt::WindowStates state)> startCapture;
    // The modal invitation-sending dialog of the contacts subsystem.
    std::function<void()> runSendInviteDialog;
    // The main window's pages, made without a parent on first use; without a hook the
    // page stays empty.
    std::function<QWidget*()> createChatTab;
    std::function<QWidget*()> createContactsTab;
    std::function<QWidget*()> createDocumentsTab;
    std::function<QWidget*()> createWorkBenchTab; // the shell's own by default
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
    std::function<ChatTabParts(QWidget* tab)> chatTabParts;
    // The windows the main window opens in other subsystems: the settings window (the shell's
    // own by default), the create menu's entry (0 group, 1 notice, 2 conference, 3 add contact), a user's
    // card.
    std::function<void()> showSysSettingsDialog;
    std::function<void(int entry)> runCreateEntry;
    std::function<void(const QString& userUniId)> showPersonalCard;
    // The shared mini card of a person, popped up over the main window (a card link in a
    // message, a sender's head picture).
    std::function<void(const CWQModelMicroCard& card)> showContactHoverCard;

    static CWQShellHooks& instance();
};
