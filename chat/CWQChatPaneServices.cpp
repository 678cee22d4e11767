/*
 * Answers the chat pane's requests without the modules behind them. What can be done locally is
 * done here, such as storing a message, describing a file or searching members, while the rest
 * does nothing or gives an empty answer. The seam slot falls back to Unwired, which adds answers
 * about the name, the window and forwarding. CWQChatModuleServices overrides much of this and
 * still comes back to searchMembers for an empty key. Boxes and file choosers go through CWQAsk
 * and report through callbacks, not return values.
 */
#include "chat/CWQChatPaneServices.h"

#include "chat/ChatLog.h"
#include "core/CWQCommonFile.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Answers while the chat subsystem is not installed.
class Unwired : public CWQChatPaneServices {
public:
    QString ownDisplayName() override { return QString(); }
    void ensureForwardTarget(const QString&, int, const QVariantMap&) override { }
    void openForwardToNewChat(const QVariantMap&) override { }
    QWidget* mainWindow() override { return nullptr; }
};

} // namespace

template <>
CWQSeamSlot CWQSeam<CWQChatPaneServices>::s_slot { "CWQChatPaneServices", lcChat,
    &cwqSeamFallback<CWQChatPaneServices, Unwired> };
// Has to follow the slot: statics of one source file are initialised in the order of their
// definitions, so the slot is ready when it is listed.
static const CWQSeamList listed(CWQChatPaneServices::s_slot);

quint64 CWQChatPaneServices::currentPlatId()
{
    // exists() is tested before instance() is touched, so without a builder the platform id is 0.
    // The three queries below keep the same order and answer with an empty id or false.
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUPlatId() : 0;
}

QString CWQChatPaneServices::currentUserUniId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUserUniId() : QString();
}

bool CWQChatPaneServices::isOnline(quint64 uPlatId)
{
    return CWQBuilder::exists() && CWQBuilder::instance()->getUserStatus(uPlatId) == WQ::WQUserOnline;
}

bool CWQChatPaneServices::isQuitting()
{
    return CWQBuilder::exists() && CWQBuilder::instance()->isQuitStatus();
}

quint64 CWQChatPaneServices::sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type)
{
    // Without the module only the store half is done; nothing goes out.
    std::unique_ptr<CWQModelUserMessage> owned(message);
    // Bit 1 asks for storing. Type 4 lacks it and gives 0 with nothing stored; the message is
    // freed all the same, since owned holds it already.
    if (!(type & 1))
        return 0;
    // Bit 4 turns the last argument off: type 1 passes true, type 5 (1 + 4) passes false.
    const qint64 id = CKLUserMessageDB::updateDraftOrAddMessage(uPlatId, owned.get(), !(type & 4));
    // The store's id is signed. Without the test a result of -1 would turn into a huge unsigned id
    // that looks valid; 0 stands for nothing stored.
    return id > 0 ? quint64(id) : 0;
}

void CWQChatPaneServices::sendInstantMessage(quint64, CWQModelUserMessage* message)
{
    // The message belongs to this call even though nothing is sent, so it would leak if it were
    // not deleted.
    delete message;
}

void CWQChatPaneServices::resendMessageById(quint64, quint64) { }
void CWQChatPaneServices::revokeMessage(quint64, const QString&, quint64, quint64, const QString&) { }
void CWQChatPaneServices::deleteQunMessage(quint64, const QString&, quint64, quint64) { }
void CWQChatPaneServices::queryMessagesHistory(quint64, const QString&, quint64, int) { }
void CWQChatPaneServices::reconnect(quint64) { }

bool CWQChatPaneServices::generateResInfo(const QString& path, CWQModelResourceInfo& info)
{
    const QString local = path.startsWith(QLatin1String("file://")) ? QUrl(path).toLocalFile() : path;
    const QFileInfo file(local);
    // Folders and missing paths both end here, before any field of info is written.
    if (!file.isFile())
        return false;
    info.fileName = file.fileName();
    info.size = file.size();
    info.fileSize = file.size();
    info.localPath = file.absoluteFilePath();
    info.mimeType = CWQUtil::getMimeType(file.fileName());
    // The module names resources by content; until it is there the local path stands in.
    info.resourceId = file.absoluteFilePath();
    return true;
}

void CWQChatPaneServices::postResource(quint64, const CWQModelResourceInfo&) { }

CWQModelResourceInfo* CWQChatPaneServices::retryPostResource(quint64, const QString&, bool)
{
    return nullptr;
}

void CWQChatPaneServices::cancelTransfer(quint64, const QString&) { }

QString CWQChatPaneServices::getRealResPath(quint64, const QString&)
{
    return QString();
}

void CWQChatPaneServices::findUserCopy(
    quint64, const QString&, const QObject*, std::function<void(const QString&)> found)
{
    // Called before the method returns, with an empty path for "no copy". The callback must be
    // set, since calling an empty std::function throws; the same holds for savePlainAs.
    found(QString());
}

int CWQChatPaneServices::openResFile(quint64, const QString&, const QObject*, std::function<void(bool)>)
{
    return 0;
}

void CWQChatPaneServices::savePlainAs(
    quint64, const QString&, const QString&, const QObject*, std::function<void(bool)> done)
{
    done(false);
}

void CWQChatPaneServices::getResource(
    quint64, const QString&, const QString&, const QVariantMap&, const QVariantMap&)
{
}
void CWQChatPaneServices::setDataToClipboard(quint64, const QString&, const QString&, const QString&) { }
void CWQChatPaneServices::markDialogBeenRead(quint64, const QString&, qint64, bool) { }
void CWQChatPaneServices::getChatItemByDialogId(quint64, const QString&) { }
void CWQChatPaneServices::getSortedChatItems(quint64, const QString&, bool) { }
QList<CWQModelChatItem> CWQChatPaneServices::chatItemsOf(const QVariantMap& retData)
{
    // Rows travel as counted handles: each holder copies what it shows.
    QList<CWQModelChatItem> items;
    // A missing "items" entry gives an empty list. Handles that yield no row are skipped, so three
    // handles with one dead give two rows, and positions need not match the handles'.
    for (const QVariant& handle : retData.value(QStringLiteral("items")).toList())
        if (const CWQModelChatItem* item = CWQModuleReqChatList::itemFromHandle(handle))
            items.append(*item);
    // The rows are copies, so they stay valid after the notification's handles are gone.
    return items;
}

void CWQChatPaneServices::requestChatItem(const QString&) { }

QVariantList CWQChatPaneServices::searchMembers(quint64 uPlatId, const QString& dialogId, const QString& key)
{
    return CKLConvGroupDB::searchMemberByGroupID(uPlatId, dialogId, key);
}
void CWQChatPaneServices::createFavorite(quint64, quint64, const QString&) { }
void CWQChatPaneServices::inviteContact(quint64, const QString&, const QString&, const QString&) { }

void CWQChatPaneServices::openLocalFile(const QString& path)
{
    CWQUtil::openLocalFile(path);
}

void CWQChatPaneServices::showInFolder(const QString& path)
{
    CWQUtil::showInFolder(path);
}

namespace {

// Builds the box without showing it, so that the caller can still set its buttons before handing
// it to CWQAsk::open.
CWQMessageBoxDialog* hintBox(const QString& text)
{
    CWQMessageBoxDialog* box = CWQAsk::makeBox(nullptr, text);
    box->setTitle(QObject::tr("Hint"));
    return box;
}

}

void CWQChatPaneServices::inform(const QString& text)
{
    // Neither a context nor a callback is passed, as nothing follows the answer.
    CWQAsk::open(hintBox(text), nullptr, {});
}

void CWQChatPaneServices::question(
    const QString& text, const QObject* context, std::function<void()> confirmed, const QString& okText)
{
    CWQMessageBoxDialog* box = hintBox(text);
    box->setCancelVisible(true);
    // An empty okText keeps the box's own label.
    if (!okText.isEmpty())
        box->setOkText(okText);
    CWQAsk::open(box, context, std::move(confirmed));
}

void CWQChatPaneServices::getOpenFilePaths(
    QWidget* parent, int kind, const QObject* context, std::function<void(const QStringList&)> chosen)
{
    // Only kind 1 narrows the choice to images; any other value offers all files.
    const QString filter
        = kind == 1 ? QObject::tr("Images (*.png *.jpg *.jpeg *.bmp)") : QObject::tr("All Files (*)");
    CWQAsk::openFiles(parent, QString(), QString(), filter, context, std::move(chosen));
}

void CWQChatPaneServices::getOpenFilePath(
    QWidget* parent, const QObject* context, std::function<void(const QString&)> chosen)
{
    CWQAsk::openFile(parent, QString(), QString(), QString(), context, std::move(chosen));
}

void CWQChatPaneServices::saveFile(
    const QString& source, const QObject* context, std::function<void(const QString&)> chosen)
{
    // Proposed where and as a download would write it: a name of the sender's choosing never
    // proposes a dot-file or a path of its own, and Enter never writes into the home folder.
    const QString proposed = QDir(CWQSettingsGlobal::instance()->getDocPath())
                                 .filePath(CWQCommon::safeFileName(QFileInfo(source).fileName()));
    // Nothing is copied here; chosen gets the target path, and writing the file is up to the
    // caller.
    CWQAsk::saveFile(
        nullptr, QObject::tr("Save As"), proposed, QObject::tr("All Files(*.*)"), context, std::move(chosen));
}
