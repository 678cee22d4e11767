/*
 * Connects the notice pages to the rest of the application: the platform modules, the notice
 * database, the shell and its dialogs. Most methods forward a single call and first deal with a
 * missing builder or module, so the pages get a null, empty or false result instead of having to
 * test for it. The exception in shape is queryNoticePage, which reads on the local-query thread
 * and delivers on the application's thread.
 */
#include "notices/CWQNoticeServices.h"

#include "notices/NoticesLog.h"

#include "chat/CWQChatlistTab.h"
#include "chat/CWQForwardMsgDialog.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqNotice.h"
#include "modules/CWQModuleReqResource.h"
#include "records/ContactRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CWQNoticeDB.h"

#include <QCoreApplication>
#include <QPointer>

template <>
CWQSeamSlot CWQSeam<CWQNoticeServices>::s_slot { "CWQNoticeServices", lcNotices,
    &cwqSeamFallback<CWQNoticeServices> };
// Stands after s_slot on purpose: within one source file such objects are initialised in order, so
// the slot is complete when it is listed.
static const CWQSeamList listed(CWQNoticeServices::s_slot);

namespace {

constexpr quint64 kNoticePageSize = 10;

// Gives null without a builder and also when the builder has no such module, so one null test in
// the caller covers both.
template <typename Module> Module* module()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->module<Module>() : nullptr;
}

} // namespace

quint64 CWQNoticeServices::currentPlatId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUPlatId() : 0;
}

QString CWQNoticeServices::currentUserUniId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUserUniId() : QString();
}

// The checks run from left to right: the user's status is asked only once a builder and a current
// platform manager are known to exist.
bool CWQNoticeServices::isOnline()
{
    return CWQBuilder::exists() && CWQBuilder::instance()->getCurrentUPlatMgr()
        && CWQBuilder::instance()->getUserStatus(currentPlatId()) == WQ::WQUserOnline;
}

CWQModuleReqNotice* CWQNoticeServices::notice()
{
    return module<CWQModuleReqNotice>();
}

CWQModuleReqResource* CWQNoticeServices::resource()
{
    return module<CWQModuleReqResource>();
}

CWQModelNoticDetail* CWQNoticeServices::storedNotice(quint64 uPlatId, const QString& noticeUniId)
{
    return CWQNoticeDB::getNoticeByUniId(uPlatId, noticeUniId);
}

// Reads one page of stored notices in the background. The answer is posted to the event loop of
// qApp's thread, so a caller on that thread always returns from here before answer runs. If the
// receiver is destroyed meanwhile, answer is not called.
void CWQNoticeServices::queryNoticePage(
    quint64 uPlatId, qint64 sortedTime, const QString& noticeUniId, QObject* receiver, NoticePage answer)
{
    QPointer<QObject> target(receiver);
    // A negative time becomes 0. Cast directly to unsigned, -1 would turn into the largest
    // possible value.
    const quint64 bound = quint64(qMax<qint64>(0, sortedTime));
    const bool queued = CWQPlatformDirectory::instance()->queueLocalQuery(
        uPlatId, CWQRunFunctionTask([uPlatId, bound, noticeUniId, target, answer] {
            // Handles from the start: records nobody takes are freed with the last copy.
            QList<NoticeHandle> page;
            // The database hands over each record as an address stored in a number. It is turned
            // back into a pointer and given to a handle at once.
            for (const QVariant& entry :
                CWQNoticeDB::getAllNotices(uPlatId, bound, kNoticePageSize, noticeUniId))
                page.append(
                    NoticeHandle(reinterpret_cast<CWQModelNoticDetail*>(quintptr(entry.toULongLong()))));
            // The receiver is looked at on its own thread only.
            QMetaObject::invokeMethod(
                qApp,
                [target, page, answer] {
                    if (target)
                        answer(page);
                },
                Qt::QueuedConnection);
        }));
    // Without a local-query thread (no platform) the list ends here.
    if (!queued)
        QMetaObject::invokeMethod(
            qApp,
            [target, answer] {
                if (target)
                    answer({});
            },
            Qt::QueuedConnection);
}

void CWQNoticeServices::markRepliesRead(quint64 uPlatId, const QString& noticeUniId)
{
    CWQNoticeDB::updateNoticeReadReplyCount(uPlatId, noticeUniId);
}

// Without a resource module the result is false and *size is not written, so callers should give
// it a value beforehand.
bool CWQNoticeServices::resourceOnDisk(quint64 uPlatId, const QString& resId, quint64* size)
{
    CWQModuleReqResource* resources = resource();
    return resources && resources->resFileExists(uPlatId, resId, true, size);
}

QString CWQNoticeServices::resourcePath(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* resources = resource();
    return resources ? resources->getRealResPath(uPlatId, resId) : QString();
}

void CWQNoticeServices::findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
    std::function<void(const QString& path)> found)
{
    // With no module, found runs at once with an empty path, before this method returns; callers
    // must be ready for that.
    if (CWQModuleReqResource* resources = resource())
        resources->findUserCopy(uPlatId, resId, context, std::move(found));
    else
        found(QString());
}

bool CWQNoticeServices::openResource(
    quint64 uPlatId, const QString& resId, const QObject* context, std::function<void(bool opened)> done)
{
    CWQModuleReqResource* resources = resource();
    // True means that openResFile returned a nonzero value, not that the file is open; that
    // outcome goes to done. With no module the result is false and done is never called.
    return resources && resources->openResFile(uPlatId, resId, context, std::move(done)) != 0;
}

void CWQNoticeServices::getResource(quint64 uPlatId, const QString& resId, const QString& folder,
    const QVariantMap& options, const QVariantMap& retMap)
{
    if (CWQModuleReqResource* resources = resource())
        resources->getResource(uPlatId, resId, folder, true, options, retMap, true);
}

void CWQNoticeServices::cancelTransfer(quint64 uPlatId, const QString& resId)
{
    if (CWQModuleReqResource* resources = resource())
        resources->cancelTransfer(uPlatId, resId);
}

void CWQNoticeServices::messageBox(QWidget* owner, const QString& text, bool withCancel,
    const QObject* context, std::function<void()> confirmed, std::function<void()> cancelled)
{
    // The question has two outcomes, the plain message only one: without withCancel the cancelled
    // callback is dropped unused.
    if (withCancel)
        CWQAsk::question(owner, text, context, std::move(confirmed), std::move(cancelled));
    else
        CWQAsk::inform(owner, text, context, std::move(confirmed));
}

void CWQNoticeServices::saveFileAs(
    const QString& fileName, const QObject* context, std::function<void(const QString&)> chosen)
{
    CWQDeamonWidget::instance()->saveFile(fileName, true, false, context, std::move(chosen));
}

void CWQNoticeServices::showInFolder(const QString& path)
{
    CWQUtil::showInFolder(path);
}

QString CWQNoticeServices::documentsFolder()
{
    return CWQSettingsGlobal::instance()->getDocPath();
}

void CWQNoticeServices::requestNoticeRow()
{
    CWQChatlistTab::requestChatItem(QStringLiteral("DIALOGID_NOTICE"), false);
}

void CWQNoticeServices::selectConversation(const QString& dialogId)
{
    // Does nothing when the main window has no chat list.
    if (CWQChatlistTab* list = CWQChatlistTab::ofMainWindow())
        list->selectChatItem(dialogId);
}

void CWQNoticeServices::forwardNotice(QWidget* owner, qint64 noticeId, const QString& noticeUniId)
{
    // open() returns at once, so the dialog has to live on the heap beyond this method;
    // WA_DeleteOnClose frees it when the user closes it.
    auto* dialog = new CWQForwardMsgDialog(QString(), qulonglong(noticeId), 2, noticeUniId, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CWQNoticeServices::createNotice()
{
    CWQShellHooks::instance().runCreateEntry(1);
}

void CWQNoticeServices::showContactCard(const CWQModelMicroCard& card)
{
    CWQShellHooks::instance().showContactHoverCard(card);
}
