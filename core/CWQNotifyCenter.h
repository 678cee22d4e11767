#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The one channel from the data side to the views: its slots re-emit its signals.
class CWQNotifyCenter : public QObject {
    Q_OBJECT

public:
    // Created on first use, before any worker thread exists; never destroyed.
    static CWQNotifyCenter* instance();

    // Registers the enumerations that cross threads in queued notifications.
    // Call on the GUI thread before the first connection to the hub.
    static void registerMetaTypes();

signals:
    void notifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus netStatus, const QString& statDesc);
    void notifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);
    void notifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void notifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData);
    void notifyNoUiRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);

public slots:
    void wqNotifyResource(
        qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& retData = QVariantMap());
    void wqNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus status, const QString& statDesc = QString());
    void wqNotifyNetStatus(qulonglong uPlatId, WQ::WQNetStatus status, const QString& statDesc = QString());
    void wqNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData = QVariantMap());
    void wqNotifyNoUiRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
        const QString& statDesc, const QVariantMap& retData = QVariantMap());

private:
    CWQNotifyCenter() = default;
};
