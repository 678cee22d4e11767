#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

#include <QVariantMap>

// Module 12: resource uploads and downloads through the platform's transfer queue.
// Its requests, replies and pushes are still to come: for now it owns its table object and handles nothing.
class CWQModuleReqResource : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_RESOURCE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
    // The queued fetch of a resource that core's picture loader asks for through the platform
    // directory; it reports through notifyResource. Nothing is fetched yet.
    void getResource(quint64 uPlatId, const QString& resId, const QString& localPath, bool notifyProgress,
        const QVariantMap& options, const QVariantMap& retMap, bool insertFirst);
};
