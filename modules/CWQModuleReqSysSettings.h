#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 9: asks the server of the current platform whether a newer client exists and sends
// the user's feedback; both answers reach the views as notifications. Holds no state: the
// request tag travels in the packet and comes back with the reply.
class CWQModuleReqSysSettings : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_SYSSETTINGS;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Answered by NOTIFY_REFRESH_QUERY_UPDATEPACKAGE with "needupdate", "reqTag" and, after a
    // successful reply, "desc", "url", "updateType", "versionMajor", "versionMin".
    Q_INVOKABLE void queryUpdatePackage(const QString& reqTag);
    // Nothing for an empty content; answered by NOTIFY_REFRESH_SUBMITFEEDBACK.
    Q_INVOKABLE void submitFeedback(
        const QString& loginName, const QString& userUniId, const QString& content);
};
