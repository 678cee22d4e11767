#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

#include <QList>

// Module 8: a group's activities (items members join by choosing options): list, detail, join
// and end. Keeps nothing locally: each request's reply becomes one notification. An activity
// travels in its map form, so it stays valid after the reply packet is gone.
class CWQModuleReqActivity : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_ACTIVITY;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    Q_INVOKABLE void queryActitityNew(qulonglong uPlatId, const QString& groupDialogId);
    Q_INVOKABLE void queryActivity(qulonglong uPlatId, qulonglong activityID);
    Q_INVOKABLE void endActivity(qulonglong uPlatId, qulonglong activityID);
    Q_INVOKABLE void jionActivity(qulonglong uPlatId, qulonglong activityID, const QList<quint64>& listIDs);
};
