#pragma once

#include "core/WQNR.h"

#include <QObject>
#include <QVariantMap>

// Brings the user's running conference back into its window: at sign-in it asks for the
// conferences the user runs, and a conference query answered while no window is open (or a
// "ConferenceRunning" event) opens the window.
class CWQAudioConLauncher : public QObject {
    Q_OBJECT
public:
    // Made on first use, once the main window exists.
    static CWQAudioConLauncher* instance();
    // Asks for the conference list of the current platform.
    void queryRunningConference();

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

private:
    CWQAudioConLauncher();
};
