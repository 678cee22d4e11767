#pragma once

#include <QWidget>

#include <functional>

// What the shell needs of the subsystems above it (conversations, contacts, documents):
// they install these at start-up, since the shell may not include them. An empty hook
// means the subsystem is not part of this program, and its step is skipped.
struct CWQShellHooks {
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
    // The main window's conversations tab, made at the first showing of its Chat tab.
    std::function<QWidget*()> createChatTab;

    static CWQShellHooks& instance();
};
