#include "groups/CWQGroupWindows.h"

#include "groups/CWQAudioConManagerWidget.h"
#include "groups/GroupsLog.h"

#include <QPointer>

namespace {
QPointer<CWQAudioConManagerWidget> g_conference;
} // namespace

bool CWQGroupWindows::openMemberPicker(
    int mode, const QStringList&, const QString& dialogId, const QVariantMap&, int, bool)
{
    qCWarning(lcGroups) << "member picker not available; mode" << mode << dialogId;
    return false;
}

CWQAudioConManagerWidget* CWQGroupWindows::audioConManager()
{
    return g_conference.data();
}

CWQAudioConManagerWidget* CWQGroupWindows::openAudioConManagerDialog(const QString& groupDialogId)
{
    if (groupDialogId.isEmpty() || g_conference)
        return nullptr;
    auto* window = new CWQAudioConManagerWidget(groupDialogId, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    g_conference = window;
    return window;
}
