#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "modules/CWQModuleReqBase.h"

#include <QMap>
#include <QMutex>
#include <QVariantList>
#include <QVariantMap>

// Module 10: the client of two web services of an account's servers, the organisation's
// cloud document library and the work bench list of its web applications. Each request is a
// GET run on the global thread pool and answered by one notification; saving a resource under
// a new identity goes through the platform connection. The library key lives in the platform;
// the work bench list of each platform is kept here.
class CWQModuleReqLibBase : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_LIBBASE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // The library requests. Those that need the library key send only the key request while
    // the platform has none; the caller repeats them after NOTIFY_REFRESH_LIBBASE_GETSKEY.
    Q_INVOKABLE void queryLibbaseSKey(quint64 uPlatId);
    Q_INVOKABLE void queryLibbaseFolder(quint64 uPlatId, int page);
    Q_INVOKABLE void queryLibbaseFolderCount(quint64 uPlatId);
    Q_INVOKABLE void queryLibbaseTags(quint64 uPlatId, const QString& folderId);
    Q_INVOKABLE void queryLibbaseFiles(quint64 uPlatId, const QString& folderId, int page = 0);
    Q_INVOKABLE void uploadFile(quint64 uPlatId, const QString& folderId, const QString& fileName,
        const QString& resourceId, const QString& tagList, const QString& mimeType, const QString& md5,
        qulonglong fileSize);
    Q_INVOKABLE void removeFile(quint64 uPlatId, const QString& fileID);
    Q_INVOKABLE void search(quint64 uPlatId, const QString& folder, const QString& keyword, int page = 0);
    // Command 8107; answered by NOTIFY_REFRESH_LIBBASE_RES_SAVEAS.
    Q_INVOKABLE void saveAsResource(
        quint64 uPlatId, const QString& fromResID, const QString& toResID, const QString& toFileName);
    // Answered by NOTIFY_WORKBENCK_APPLIST_GET; the list is then getWorkBenchAppList.
    Q_INVOKABLE void getWorkBenckAppList(quint64 uPlatId);
    Q_INVOKABLE QVariantList getWorkBenchAppList(quint64 uPlatId) const;

    // The address library requests go to: the platform's knowledgeBaseServer, else the host of
    // its knowledgeBaseUrl on port 9000 (https when the platform enciphers above type 1).
    static QString libraryBaseUrl(quint64 uPlatId);

private:
    // False (and the key request sent) when the platform has no library key yet.
    bool haveKey(quint64 uPlatId);
    void startLibrary(
        quint64 uPlatId, const QString& path, WQNR::NOTIFY_TYPE type, QVariantMap params, bool signedParams);
    static void runLibrary(
        quint64 uPlatId, const QString& path, WQNR::NOTIFY_TYPE type, const QVariantMap& params);
    void runWorkbench(quint64 uPlatId, const QString& url);

    mutable QMutex m_workbenchMutex;
    QMap<quint64, QVariantList> m_workbench;
};
