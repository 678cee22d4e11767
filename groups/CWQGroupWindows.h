#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class CWQAudioConManagerWidget;
class CWQConvGroupCreateDialog;

// The application's one member picker and one audio-conference window: made on demand
// without a parent, deleted when closed and forgotten when destroyed.
namespace CWQGroupWindows {

// The purposes of the member picker.
enum PickerMode {
    PickIdle = 0,
    PickCreateGroup = 1,
    PickAddToGroup = 2,
    PickForward = 3,
    PickNotice = 4,
    PickConference = 5,
    PickConferenceMembers = 6,
};

// The one picker, made (idle) when there is none.
CWQConvGroupCreateDialog* openGroupCreateDialog();
// The picker held now, or null.
CWQConvGroupCreateDialog* memberPicker();
// Sets the picker up for the mode and shows it normal and raised, blocking the other
// windows when modal (and returning at once). False when the picker cannot be opened. For notice
// recipients a composer the picker opened is raised instead, or, while it is hidden, the
// picker shows again with its choices.
bool openMemberPicker(int mode, const QStringList& presentMembers, const QString& dialogId,
    const QVariantMap& extra, int existingCount, bool modal = false);

// The window held now, or null.
CWQAudioConManagerWidget* audioConManager();
// A new window for the group's conversation when none is held and the id is not empty;
// otherwise null.
CWQAudioConManagerWidget* openAudioConManagerDialog(const QString& groupDialogId);

} // namespace CWQGroupWindows
