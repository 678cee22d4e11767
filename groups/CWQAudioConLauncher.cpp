/*
 * Brings the conference window up from server notifications, through a chain of queries. A list
 * answer picks a conference created by the signed-in user and asks for it by id; a
 * "ConferenceRunning" event asks for its conference directly; the answer by id then opens the
 * window and fills it. The two earlier steps stop when a window is already open, and notifications
 * of other platforms are dropped. The launcher keeps no state of its own, so each step depends
 * only on the notification and on that window.
 */
#include "groups/CWQAudioConLauncher.h"

#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"
#include "groups/GroupsLog.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleReqAudio.h"
#include "records/CWQModelAudioCon.h"

CWQAudioConLauncher* CWQAudioConLauncher::instance()
{
    // Nothing here deletes the launcher, so the connection made in its constructor stays in place.
    static CWQAudioConLauncher* launcher = new CWQAudioConLauncher;
    return launcher;
}

CWQAudioConLauncher::CWQAudioConLauncher()
{
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQAudioConLauncher::onNotifyRefresh);
}

void CWQAudioConLauncher::queryRunningConference()
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (CWQModuleReqAudio* module = services->audio())
        module->queryAudioConList(services->currentPlatId(), 0);
}

void CWQAudioConLauncher::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (uPlatId != services->currentPlatId())
        return;
    CWQModuleReqAudio* module = services->audio();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_LIST: {
        if (statCode != 0 || CWQGroupWindows::audioConManager() || !module)
            return;
        const QString self = services->currentUserUniId();
        // The first match ends the search, so one list answer leads to one query at most.
        for (const QVariant& value : retData.value(QStringLiteral("audioConList")).toList()) {
            CWQModelAudioCon con;
            con.fromMap(value.toMap());
            if (con.status == 1 && con.creatorUniId == self) {
                module->queryAudioConById(uPlatId, con.id, 1);
                return;
            }
        }
        return;
    }
    case WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT:
        if (retData.value(QStringLiteral("event")).toString() == QLatin1String("ConferenceRunning")) {
            qCDebug(lcGroups) << "audio conference Running";
            if (!CWQGroupWindows::audioConManager() && module)
                module->queryAudioConById(uPlatId, retData.value(QStringLiteral("conId")).toLongLong(), 0);
        }
        return;
    case WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID: {
        if (statCode != 0 || !retData.contains(QStringLiteral("audioCon")))
            return;
        CWQModelAudioCon con;
        con.fromMap(retData.value(QStringLiteral("audioCon")).toMap());
        if (con.status != 1)
            return;
        CWQAudioConManagerWidget* window = CWQGroupWindows::openAudioConManagerDialog(
            retData.value(QStringLiteral("dialogId")).toString());
        if (!window)
            return;
        const QVariantList members = retData.value(QStringLiteral("qunMemberList")).toList();
        // Both calls copy what they need, so con may be a local. Only setConferenceInfo also takes
        // the group and the start time from the record.
        if (retData.value(QStringLiteral("nFirstLog")).toInt() == 1)
            window->setConferenceInfo(&con, members);
        else
            window->setAudioCon(&con, members, false);
        window->showNormal();
        window->raise();
        return;
    }
    default:
        return;
    }
}
