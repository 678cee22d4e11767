#pragma once

#include <QVariantMap>
#include <QWidget>

#include <functional>

// What the shell needs of the subsystems above it (conversations, contacts, documents):
// they install these at start-up, since the shell may not include them. An empty hook
// means the subsystem is not part of this program, and its step is skipped.
struct CWQShellHooks {
    // What the work bench and the account page ask of the main window's neighbours: the
    // conversation list opens a conversation (id, dialog type, name, photo) and returns its
    // page; a new audio conference is started; the main window's own card as a map.
    std::function<QWidget*(
        const QString& dialogId, int dialogType, const QString& name, const QString& photoResId)>
        openChatByDialogId;
    std::function<void()> startAudioConference;
    std::function<QVariantMap()> ownCard;
    // The process's one card window showing a user's card (the main window's branch holds
    // the same hook; one of the two declarations goes when both meet).
    std::function<void(const QString& userUniId)> showPersonalCard;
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

    static CWQShellHooks& instance();
};
