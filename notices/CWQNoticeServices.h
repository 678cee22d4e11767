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
class QWidget;

// What the notice pages ask of the registry, the notice store, the modules and the
// controller. The defaults reach the real ones; tests install their own to answer the
// message boxes and file dialogs, which would wait for a user. The notices subsystem
// installs the defaults at start-up.
//
// Boxes and dialogs return at once; their answer runs only while `context` lives (the
// owner when none is given), so an answer never reaches a page that left meanwhile.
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
    // opened with the system (false when it is not stored or cannot be opened). An enciphered
    // file opens once deciphered; done(opened) then tells how that went, both only while
    // `context` lives.
    virtual bool resourceOnDisk(quint64 uPlatId, const QString& resId, quint64* size);
    virtual QString resourcePath(quint64 uPlatId, const QString& resId);
    // The file to show in a folder: an enciphered one's plain copy, never its stored form; empty
    // when there is none. found(path) runs on the window thread, only while context lives.
    virtual void findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
        std::function<void(const QString& path)> found);
    virtual bool openResource(
        quint64 uPlatId, const QString& resId, const QObject* context, std::function<void(bool opened)> done);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder,
        const QVariantMap& options, const QVariantMap& retMap);
    virtual void cancelTransfer(quint64 uPlatId, const QString& resId);

    // A box modal to `owner`'s window. With Cancel a question: OK runs `confirmed`, Cancel or
    // close `cancelled`. Without, an information whose closing runs `confirmed`.
    virtual void messageBox(QWidget* owner, const QString& text, bool withCancel,
        const QObject* context = nullptr, std::function<void()> confirmed = {},
        std::function<void()> cancelled = {});
    // The Save As dialog for a file of that name; `chosen` gets the path, nothing on cancel.
    virtual void saveFileAs(
        const QString& fileName, const QObject* context, std::function<void(const QString&)> chosen);
    virtual void showInFolder(const QString& path);
    // The documents download folder, created when missing.
    virtual QString documentsFolder();

    // The conversations: the notice row read again, a conversation selected, a notice
    // forwarded through the forward dialog (modal to `owner`'s window, going with it).
    virtual void requestNoticeRow();
    virtual void selectConversation(const QString& dialogId);
    virtual void forwardNotice(QWidget* owner, qint64 noticeId, const QString& noticeUniId);
    // The create menu's notice entry; a person's mini card.
    virtual void createNotice();
    virtual void showContactCard(const CWQModelMicroCard& card);
};

template <> CWQSeamSlot CWQSeam<CWQNoticeServices>::s_slot;
