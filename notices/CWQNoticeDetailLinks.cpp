// The detail page's links and attachments: the notice's and the options' files (open, save,
// download with progress), the confirmed count, the vote and answer counts, and the head
// pictures of the creator and the repliers.
#include "notices/CWQNoticeDetail.h"

#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeDetailShowWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgShowWidgetBase.h"
#include "core/CWQCommon.h"
#include "core/CWQUtil.h"
#include "modules/CWQModuleReqResource.h"
#include "records/NoticeRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

CWQNoticeServices* services()
{
    return CWQNoticeServices::instance();
}

// The last part of a name a server gave, without anything that could lead elsewhere.
QString plainFileName(const QString& name)
{
    // Static, so the pattern is compiled on the first call and reused. It covers path separators,
    // wildcards, quotes and control codes.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    // The last part is taken before the unsafe characters go: "a/b:c.txt" gives "b:c.txt" and then
    // "bc.txt". The other way round, the slash would vanish first and the folder would be glued to
    // the name.
    QString base = name.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    base.remove(unsafe);
    base = base.trimmed();
    // Dots go one at a time, so a name like ".." ends up empty; callers must expect an empty
    // result.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    return base;
}

} // namespace

void CWQNoticeDetail::slotCheckDisplayRes(const QString& resId, const QString&)
{
    // onNotifyResource drops news of a resource missing from this set, so an id has to be in it
    // before its first notification arrives.
    awaited.insert(resId);
}

// A document link carries its data in the query, so it is handled before the fields are counted.
// The other kinds need at least three fields, the option id second and the topic id third:
// "radio", "12", "7" shows option 12 of topic 7. An unknown kind, or a topic that is not among the
// questions, does nothing.
void CWQNoticeDetail::slotClickedFromWebkit(const QUrl& str1)
{
    const QStringList parts = MsgShowWidgetBase::customLinkFields(str1);
    if (parts.isEmpty() || !shown)
        return;
    const QUrlQuery query(str1);
    const QString& kind = parts.first();
    if (kind == QLatin1String("document")) {
        runDocumentLink(query);
        return;
    }
    if (parts.size() < 3)
        return;
    if (kind == QLatin1String("notice")) {
        if (parts.last() == QLatin1String("confirmedCount"))
            owner->showNoticeMembers(shown, 1);
        return;
    }
    if (kind != QLatin1String("radio") && kind != QLatin1String("checkbox")
        && kind != QLatin1String("textarea"))
        return;
    const qint64 optionId = parts.at(1).toLongLong();
    const qint64 topicId = parts.at(2).toLongLong();
    for (const NoticeTopicHandle& topic : qAsConst(questions))
        if (topic->id == topicId) {
            // A text question has no option to point at, so 0 is passed instead of an id.
            owner->showNoticeTopic(shown, topic, kind == QLatin1String("textarea") ? 0 : optionId);
            return;
        }
}

// Works as a chain of fallbacks: "open" and "saveas" first try the stored file, and when there is
// none they rewrite op to "download" and fall through to the request below, as "retry" does. An op
// that is still neither "download" nor "download-saveas" after that is ignored.
void CWQNoticeDetail::runDocumentLink(const QUrlQuery& query)
{
    const quint64 uPlatId = services()->currentPlatId();
    QString op = query.queryItemValue(QStringLiteral("op"), QUrl::FullyDecoded);
    const QString resId = query.queryItemValue(QStringLiteral("resid"), QUrl::FullyDecoded);
    const QString optionId = query.queryItemValue(QStringLiteral("optionId"), QUrl::FullyDecoded);
    if (resId.isEmpty())
        return;
    if (op == QLatin1String("openDir")) {
        services()->findUserCopy(uPlatId, resId, this, [this](const QString& path) {
            if (path.isEmpty())
                services()->messageBox(
                    this, tr("The file does not exist, probably was deleted or moved to elsewhere"), false);
            else
                services()->showInFolder(path);
        });
        return;
    }
    // The name of the file: the option's own for an option's attachment.
    QString fileName = shown && shown->noticeEntity ? shown->noticeEntity->resourceName : QString();
    // The link names an option as "option_12" for id 12. With an empty or unmatched optionId the
    // notice's own resource name stays.
    for (const NoticeTopicHandle& topic : qAsConst(questions))
        for (const CWQModelNoticeOption* option : topic->optionList)
            if (!optionId.isEmpty() && QStringLiteral("option_%1").arg(option->id) == optionId)
                fileName = option->resourceName;
    if (op == QLatin1String("open")) {
        // A true result means the opening has begun and the callback reports how it ended; false
        // means there is nothing to open yet, so the file is fetched.
        const bool opening = services()->openResource(uPlatId, resId, this, [this](bool opened) {
            if (!opened)
                services()->messageBox(this, tr("The file could not be opened"), false);
        });
        if (opening)
            return;
        op = QStringLiteral("download");
    } else if (op == QLatin1String("saveas")) {
        const QString path = services()->resourcePath(uPlatId, resId);
        if (!path.isEmpty()) {
            // The attachment's own name: an enciphered file is stored under its id.
            const QString proposed = plainFileName(fileName);
            services()->saveFileAs(proposed.isEmpty() ? QFileInfo(path).fileName() : proposed, this,
                [this, uPlatId, resId](const QString& target) { saveStoredAs(uPlatId, resId, target); });
            return;
        }
        op = QStringLiteral("download");
    } else if (op == QLatin1String("retry")) {
        op = QStringLiteral("download");
    }
    if (op != QLatin1String("download") && op != QLatin1String("download-saveas"))
        return;
    // The same map goes to the resource service and to the page element. onNotifyResource reads
    // opType and the copy paths under these very keys, so a key renamed here must be renamed there
    // too.
    const QString elementId = MsgHtml::makeDetailElementId(noticeId);
    QVariantMap request { { QStringLiteral("msgId"), elementId },
        { QStringLiteral("noticeDetailFileMsgId"), elementId }, { QStringLiteral("optionId"), optionId },
        { QStringLiteral("resId"), resId }, { QStringLiteral("direction"), 2 },
        { QStringLiteral("attachType"), QStringLiteral("document") },
        { QStringLiteral("type"), QStringLiteral("document") }, { QStringLiteral("opType"), op } };
    // An open that found no file opens it once fetched.
    if (query.queryItemValue(QStringLiteral("op"), QUrl::FullyDecoded) == QLatin1String("open"))
        request.insert(QStringLiteral("openWhenDone"), true);
    // A plain download needs no answers from the user and starts at once; only "download-saveas"
    // goes through the two questions below.
    if (op != QLatin1String("download-saveas")) {
        startDownload(request, QVariantMap());
        return;
    }
    // The answers come later: they go on only while the page still shows this notice.
    const QString id = noticeId;
    services()->saveFileAs(
        plainFileName(fileName), this, [this, id, fileName, resId, request](const QString& target) {
            if (!shown || id != noticeId)
                return;
            // Second question, asked once the user's own target is known. An empty copy path means
            // no copy in the documents folder; the download goes on regardless.
            documentsCopyTarget(fileName, resId, [this, id, target, request](const QString& copy) {
                if (!shown || id != noticeId)
                    return;
                QVariantMap saving = request;
                saving.insert(QStringLiteral("copyDestFile"), copy);
                saving.insert(QStringLiteral("copySrcFile"), target);
                saving.insert(QStringLiteral("specFilePath"), target);
                startDownload(saving, QVariantMap { { QStringLiteral("specFilePath"), target } });
            });
        });
}

// Runs saved only after a complete copy, so a follow-up step may rely on the target being there.
// Callers with nothing to follow pass no function, hence the test before the call.
void CWQNoticeDetail::saveStoredAs(
    quint64 uPlatId, const QString& resId, const QString& target, std::function<void()> saved)
{
    CWQModuleReqResource* resources = services()->resource();
    if (!resources)
        return;
    // What the user saves is what they can open: an enciphered file is deciphered first. The
    // dialog asked before a file there is replaced; it goes only for a whole copy.
    resources->savePlainAs(uPlatId, resId, target, this, [this, saved](bool done) {
        if (!done)
            services()->messageBox(this, tr("Copy file failed!"), false);
        else if (saved)
            saved();
    });
}

void CWQNoticeDetail::startDownload(const QVariantMap& request, const QVariantMap& options)
{
    const QString resId = request.value(QStringLiteral("resId")).toString();
    // Entered before the request goes out: a notification sent during getResource would otherwise
    // be dropped.
    awaited.insert(resId);
    services()->getResource(
        services()->currentPlatId(), resId, services()->documentsFolder(), options, request);
    webPage()->updateMsgElement(request);
}

// Hands its answer to then, either at once or after the user has replied to the box: the path for
// the copy, or an empty string when no copy is to be made. A name that cleans down to nothing is
// replaced by the cleaned resource id.
void CWQNoticeDetail::documentsCopyTarget(
    const QString& fileName, const QString& resId, std::function<void(const QString&)> then)
{
    QString base = plainFileName(fileName);
    if (base.isEmpty())
        base = plainFileName(resId);
    const QString folderPath = services()->documentsFolder();
    const QDir folder(folderPath);
    const QString target = folder.absoluteFilePath(base);
    // The parent of the finished path is compared with the folder itself, so a name that would
    // land anywhere else gives no copy.
    if (base.isEmpty() || folderPath.isEmpty()
        || QFileInfo(target).absolutePath() != QFileInfo(folder.absolutePath()).absoluteFilePath()) {
        then(QString());
        return;
    }
    if (!QFileInfo::exists(target)) {
        then(target);
        return;
    }
    services()->messageBox(
        this, tr("A file named %1 is in the documents folder already. Replace it?").arg(base), true, this,
        [then, target] { then(target); }, [then] { then(QString()); });
}

void CWQNoticeDetail::copyIntoDocuments(
    quint64 uPlatId, const QString& resId, const QString& source, const QString& target)
{
    // Only ever a plain name inside the documents folder, as chosen when the download began;
    // never over the resource's own stored file (earlier versions kept an enciphered one there).
    const QString folder = QFileInfo(services()->documentsFolder()).absoluteFilePath();
    const QString stored = services()->resourcePath(uPlatId, resId);
    // An empty target is the ordinary answer for "no copy wanted", so these cases end without a
    // message. The checks are made again here because time has passed since the name was chosen.
    if (source.isEmpty() || target.isEmpty() || QFileInfo(target).absolutePath() != folder
        || QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()
        || (!stored.isEmpty() && QFileInfo(stored).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        || !QFileInfo(source).isFile())
        return;
    CWQUtil::copyFileOverwrite(source, target);
}

// Serves two phases of a download. Without a local path the notification is progress and updates
// the percentage; with one it is the end, and the id leaves awaited. Foreign platforms, empty data
// and ids nobody here waits for are dropped first.
void CWQNoticeDetail::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData)
{
    if (!shown || uPlatId != services()->currentPlatId() || resID.isEmpty() || mapData.isEmpty()
        || !awaited.contains(resID))
        return;
    const QString attachType = mapData.value(QStringLiteral("attachType")).toString();
    const QString localPath = mapData.value(QStringLiteral("localPath")).toString();
    if (!localPath.isEmpty()) {
        // Only the id given to the page is escaped, "&" becoming "&amp;" in an address; awaited is
        // keyed by the raw id, which is why the removal below uses resID.
        const QString id = resID.contains(QLatin1String("http")) ? resID.toHtmlEscaped() : resID;
        if (statCode == 0
            && mapData.value(QStringLiteral("opType")).toString() == QLatin1String("download-saveas")) {
            // The download wrote the resource's stored form: the user's file, and the copy in
            // the documents folder made from it, get the plain one.
            const QString written
                = mapData.value(QStringLiteral("specFilePath"), mapData.value(QStringLiteral("copySrcFile")))
                      .toString();
            const QString copy = mapData.value(QStringLiteral("copyDestFile")).toString();
            // The second copy hangs on the callback because the plain file is written later;
            // copied right away, the documents folder would get the stored form.
            saveStoredAs(uPlatId, resID, written,
                [this, uPlatId, resID, written, copy] { copyIntoDocuments(uPlatId, resID, written, copy); });
        }
        QVariantMap map = mapData;
        // Changed in a copy and after the test above, which still needs the original opType.
        map.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
        MsgShowWidgetBase::handleResourceNotify(webPage(), id, localPath, map);
        awaited.remove(resID);
        return;
    }
    if (attachType != QLatin1String("document"))
        return;
    const quint64 current = mapData.value(QStringLiteral("currSize")).toULongLong();
    const quint64 total = mapData.value(QStringLiteral("totalSize")).toULongLong();
    QVariantMap map = mapData;
    map.insert(QStringLiteral("attachType"), QStringLiteral("document"));
    map.insert(QStringLiteral("statCode"), statCode);
    map.insert(QStringLiteral("resId"), resID);
    // A total of 0 means the size is not known, and dividing by it would crash. With 512 of 2048
    // bytes the result is 25, sent both as the text "25%" and as a number.
    if (total != 0) {
        const qint64 percent = qMax<qint64>(0, qint64(current * 100 / total));
        map.insert(QStringLiteral("percent"), QStringLiteral("%1%").arg(percent));
        map.insert(QStringLiteral("progress"), int(percent));
    }
    map.insert(QStringLiteral("size"), CWQCommon::formatFileSize(total));
    // The last bytes are no completion: the file is whole (and copied) only once its path comes.
    MsgShowWidgetBase::handleResourceNotify(webPage(), resID, QString(), map);
}

// Looks the user up among the repliers so that the reply can travel with the signal; anyone else,
// such as a creator who has not replied, goes out with a null pointer. The reply is passed as a
// bare pointer and stays owned by the list.
void CWQNoticeDetail::slotSingleClickedForHeadIcon1(const QString& userUniId, void*)
{
    for (const QSharedPointer<CWQModelNoticeReply>& reply : qAsConst(replies))
        if (reply->noticeMember && reply->noticeMember->userUniId == userUniId) {
            emit signalSingleClickedForHeadIcon1(userUniId, reply.data());
            return;
        }
    emit signalSingleClickedForHeadIcon1(userUniId, nullptr);
}
