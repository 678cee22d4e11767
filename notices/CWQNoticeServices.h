#pragma once

#include "notices/NoticeShowItem.h"

#include "core/CWQSeam.h"

#include <QList>
#include <QObject>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class CWQModelMicroCard;
class CWQModelNoticDetail;
class CWQModuleReqNotice;
class CWQModuleReqResource;

// What the notice pages ask of the registry, the notice store, the modules and the
// controller. The defaults reach the real ones; tests install their own to answer the
// message boxes and file dialogs, which would wait for a user. The notices subsystem
// installs the defaults at start-up.
class CWQNoticeServices : public CWQSeam<CWQNoticeServices> {
public:
    virtual ~CWQNoticeServices() = default;

    virtual quint64 currentPlatId();
    virtual QString currentUserUniId();
    // The current platform is signed in.
    virtual bool isOnline();

    // The modules; null before the registry exists (every caller checks).
    CWQModuleReqNotice* notice();
    CWQModuleReqResource* resource();

    // The store: the stored notice (new, the caller owns it) or null; the next page of the
    // list after a cursor (the last notice of the page before, none for the first), read on
    // the platform's local-query thread and handed to that receiver alone on its thread
    // (an answer it no longer lives for is freed); the read count.
    virtual CWQModelNoticDetail* storedNotice(quint64 uPlatId, const QString& noticeUniId);
    using NoticePage = std::function<void(const QList<NoticeHandle>& notices)>;
    virtual void queryNoticePage(
        quint64 uPlatId, qint64 sortedTime, const QString& noticeUniId, QObject* receiver, NoticePage answer);
    virtual void markRepliesRead(quint64 uPlatId, const QString& noticeUniId);

    // The resource module: the file is complete on disk (and its size); its local path;
    // opened with the system (false when it is not stored or cannot be opened).
    virtual bool resourceOnDisk(quint64 uPlatId, const QString& resId, quint64* size);
    virtual QString resourcePath(quint64 uPlatId, const QString& resId);
    virtual bool openResource(quint64 uPlatId, const QString& resId);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder,
        const QVariantMap& options, const QVariantMap& retMap);
    virtual void cancelTransfer(quint64 uPlatId, const QString& resId);

    // A modal box: 1 for OK, 0 for Cancel or close.
    virtual int messageBox(const QString& text, bool withCancel);
    // The Save As dialog for a file of that name; the chosen path, empty when cancelled.
    virtual QString saveFileAs(const QString& fileName);
    virtual void showInFolder(const QString& path);
    // The documents download folder, created when missing.
    virtual QString documentsFolder();

    // The conversations: the notice row read again, a conversation selected, a notice
    // forwarded through the forward dialog.
    virtual void requestNoticeRow();
    virtual void selectConversation(const QString& dialogId);
    virtual void forwardNotice(qint64 noticeId, const QString& noticeUniId);
    // The create menu's notice entry; a person's mini card.
    virtual void createNotice();
    virtual void showContactCard(const CWQModelMicroCard& card);
};

template <> CWQSeamSlot CWQSeam<CWQNoticeServices>::s_slot;
