/*
 * Keeps one member picker and one audio-conference window for the whole application and hands them
 * out on request. Both live in file-level guarded pointers, which turn null by themselves when a
 * window is destroyed, so nothing here resets them. A picker request goes through
 * openGroupCreateDialog, which reuses or makes the window, and openMemberPicker then sets it up
 * for its mode before showing it. The conference pointer also acts as a gate: while it is set, a
 * second conference window and a picker for a new conference are refused.
 */
#include "groups/CWQGroupWindows.h"

#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupServices.h"
#include "groups/GroupsLog.h"

#include "modules/CWQModuleReqOrg.h"
#include "shell/widgets/CWQAccountWindows.h"

#include <QPointer>

namespace {
QPointer<CWQAudioConManagerWidget> g_conference;
QPointer<CWQConvGroupCreateDialog> g_picker;
} // namespace

CWQConvGroupCreateDialog* CWQGroupWindows::openGroupCreateDialog()
{
    if (!g_picker) {
        auto* picker = new CWQConvGroupCreateDialog({}, QString(), {}, nullptr);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        CWQAccountWindows::add(picker);
        picker->init(PickIdle, {}, QString(), {});
        // Held through a guarded pointer because the window deletes itself on close; the next
        // request then finds null and builds another.
        g_picker = picker;
    }
    return g_picker;
}

CWQConvGroupCreateDialog* CWQGroupWindows::memberPicker()
{
    return g_picker;
}

bool CWQGroupWindows::openMemberPicker(int mode, const QStringList& presentMembers, const QString& dialogId,
    const QVariantMap& extra, int existingCount, bool modal)
{
    // A new conference waits while one runs.
    if (mode == PickConference && g_conference) {
        qCDebug(lcGroups) << "a conference runs already";
        return false;
    }
    CWQConvGroupCreateDialog* picker = openGroupCreateDialog();
    if (mode == PickNotice) {
        // A notice being written is taken up again: its composer, or the picker behind it
        // with the recipients chosen so far.
        if (QWidget* composer = picker->mode() == PickNotice ? picker->noticeComposer() : nullptr) {
            if (composer->isVisible()) {
                composer->showNormal();
                composer->raise();
                return true;
            }
            picker->enableControls();
            picker->showNormal();
            picker->raise();
            return true;
        }
        // With no composer to return to, the picker drops what it held of one and is set up anew
        // below.
        picker->forgetNoticeComposer();
    }
    // The create-group and new-conference entries keep the choices of a picker open for them.
    const bool keep = (mode == PickCreateGroup || mode == PickConference) && picker->mode() == mode
        && presentMembers.isEmpty() && picker->isVisible();
    // A second create-group request with no members finds a visible picker in mode 1 and skips
    // init, so the ticks survive; with two members passed, init runs again.
    if (!keep) {
        picker->init(mode, presentMembers, dialogId, extra);
        if (existingCount > 0)
            picker->existingCount = existingCount;
    }
    if (mode == PickCreateGroup || mode == PickConference) {
        CWQGroupServices* services = CWQGroupServices::instance();
        if (CWQModuleReqOrg* org = services->org())
            org->queryModifiedStruct(services->currentPlatId());
    }
    // Modal without a loop of its own: the picker blocks the other windows while it shows.
    const Qt::WindowModality modality = modal ? Qt::ApplicationModal : Qt::NonModal;
    // Qt ignores a modality change on a visible window, so the picker is hidden first and the
    // showNormal below applies it.
    if (picker->windowModality() != modality) {
        picker->hide();
        picker->setWindowModality(modality);
    }
    picker->showNormal();
    picker->raise();
    return true;
}

CWQAudioConManagerWidget* CWQGroupWindows::audioConManager()
{
    return g_conference.data();
}

CWQAudioConManagerWidget* CWQGroupWindows::openAudioConManagerDialog(const QString& groupDialogId)
{
    if (groupDialogId.isEmpty() || g_conference)
        return nullptr;
    // The window is returned without being shown, which is left to the caller.
    auto* window = new CWQAudioConManagerWidget(groupDialogId, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    CWQAccountWindows::add(window);
    g_conference = window;
    return window;
}
