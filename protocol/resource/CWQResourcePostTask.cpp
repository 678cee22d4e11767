/*
 * Runs an upload as numbered steps: nextRequest sends, onResponse moves on. Step 0 opens the file
 * and asks by MD5 (5) whether the server has the content. A hit leads to a save-as (6, then 7
 * while its reply is awaited); a miss or a refused save-as leaves step 7, where the upload proper
 * begins. A small file then goes in one request, a larger one through a query for stored parts (8)
 * and single parts (9) to a completing request. These paths meet in step 10, whose reply onPostEnd
 * turns into the updated row and final notice.
 */
#include "protocol/resource/CWQResourcePostTask.h"

#include "core/CWQCommonCrypto.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "protocol/resource/CWQResourceStore.h"

CWQResourcePostTask::CWQResourcePostTask() = default;
CWQResourcePostTask::~CWQResourcePostTask() = default;

// The description goes into retMap first because finish copies that map into its notice. The
// reason is the short key finish compares with the previous run's to count repeated failures.
void CWQResourcePostTask::fail(const char* log, const QString& reason, const QString& stateDesc)
{
    retMap.insert(QStringLiteral("stateDesc"), stateDesc);
    qCDebug(lcProtocol) << log << stateDesc << " resId:" << resourceId();
    finish(-1, reason);
}

// The last part takes what the full ones leave: a size of 2500000 makes 3 parts, two of 1048576
// bytes and a last one of 402848.
qint64 CWQResourcePostTask::partLength(int part) const
{
    return part == partCount - 1 ? resourceInfo.size - qint64(partCount - 1) * kPartSize : kPartSize;
}

QString CWQResourcePostTask::partId(int part) const
{
    return QStringLiteral("%1@%2").arg(resourceId()).arg(part);
}

// Null means either that the run has ended, with finish already called, or that the current step
// has nothing to send. A request still unanswered is handed out again before any step is looked
// at.
CWQPtclBase* CWQResourcePostTask::nextRequest()
{
    CWQPtclBase* pending = nullptr;
    if (resumeOrEnd(&pending))
        return pending;
    if (step == 0) {
        // Kept in retMap, so progress notices and the final one both carry it.
        retMap.insert(QStringLiteral("isPost"), true);
        resourceInfo = resPacket->resourceInfo;
        file.setFileName(resourceInfo.localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            qCDebug(lcProtocol) << "postwhole file open error:" << resourceInfo.localPath
                                << " resId:" << resourceId() << " uPlatId:" << uPlatId;
            finish(-1, QStringLiteral("open"));
            return nullptr;
        }
        // Only the row's existence counts here; the upload goes on with the packet's record, not
        // with this one.
        CWQModelResourceInfo stored;
        if (!CWQResourceStore::instance()->getResource(uPlatId, resourceId(), &stored)) {
            qCDebug(lcProtocol) << "postwhole resinfo error:"
                                << " resId:" << resourceId();
            file.close();
            finish(-1, QStringLiteral("resinfo"));
            return nullptr;
        }
        // A file of exactly 1048576 bytes still goes whole; one byte more makes two parts.
        inParts = resourceInfo.size > kPartSize;
        if (inParts) {
            // A retry runs step 0 again on the same object, so the failed run's counts must go.
            // Parts the server already stored are counted anew from its answer in step 8.
            missingParts.clear();
            uploaded = 0;
            partCount = 0;
            partIndex = 0;
        }
        return newQueryResourceInfo(resourceId(), CWQCommon::md5Hex(&file), 5);
    }
    if (step == 6) {
        auto* saveAs = new CKLPtclSaveAsResource;
        saveAs->fromResourceId = existingResourceId;
        saveAs->toResourceId = resourceInfo.resourceId;
        saveAs->toFileName = resourceInfo.fileName;
        stamp(saveAs);
        step = 7;
        return setCurRequest(saveAs);
    }
    return inParts ? nextPartRequest() : wholeRequest();
}

CWQPtclBase* CWQResourcePostTask::wholeRequest()
{
    if (step != 7)
        return nullptr;
    // The bytes pass through resPacket so that the copy made below carries them with its other
    // fields. The original is cleared afterwards, as it lives as long as the task.
    resPacket->binary = file.readAll();
    file.close();
    auto* post = new CKLPtclResourcePost(*static_cast<CKLPtclResourcePost*>(resPacket));
    // Each attempt is a request of its own: a refused one is not resent under its number.
    post->takeNewSequence();
    resPacket->binary.clear();
    step = 10;
    return setCurRequest(post);
}

CWQPtclBase* CWQResourcePostTask::newQueryPartsInfo(const QString& resId)
{
    return issue(new CWQPtclResourceQueryPartsInfo, resId, 8);
}

CWQPtclBase* CWQResourcePostTask::nextPartRequest()
{
    if (step == 7)
        return newQueryPartsInfo(resourceId());
    if (step != 8 && step != 9)
        return nullptr;
    // The list is fixed once step 8 is answered, and partIndex moves when a part is issued, not
    // when it is confirmed. A resend does not need the index, because resumeOrEnd returns the
    // pending request itself.
    if (partIndex < missingParts.size()) {
        const int part = missingParts.at(partIndex).toInt();
        auto* post = new CKLPtclResourcePost;
        post->mimeType = resourceInfo.mimeType;
        post->fileName = resourceInfo.fileName;
        post->appId = resourceInfo.appId;
        file.seek(qint64(part) * kPartSize);
        post->binary = file.read(partLength(part));
        if (post->binary.size() != partLength(part)) {
            // The file no longer matches its record: sending it would store a wrong resource.
            qCDebug(lcProtocol) << "postpart read error:" << post->binary.size() << " of:" << partLength(part)
                                << " resId:" << resourceId();
            delete post;
            finish(-1, QStringLiteral("read"));
            return nullptr;
        }
        ++partIndex;
        // Parts carry the platform like every other request, so they are enciphered
        // whenever the platform enciphers.
        return issue(post, partId(part), 9);
    }
    // Reached when no part is left to send, also when the server had them all. The list is reused
    // for the full ids of every part (id@0, id@1 and so on), including those stored by earlier
    // runs.
    auto* complete = new CWQPtclResourceCompletePart;
    complete->storePath = resourceInfo.filePath;
    complete->resourceInfo = resourceInfo;
    missingParts.clear();
    for (int part = 0; part < partCount; ++part)
        missingParts.append(partId(part));
    complete->partResourceIdList = missingParts;
    complete->md5 = CWQCommon::md5Hex(&file);
    return issue(complete, resourceId(), 10);
}

void CWQResourcePostTask::onResponse(const QByteArray& frame)
{
    if (!acceptReply(frame))
        return;
    // Copied out because dropCurRequest deletes the request before these values are last used.
    const int code = curRequest->stateCode;
    const QString desc = curRequest->stateDesc;
    if (step == 5) {
        if (code == 0) {
            existingResourceId = static_cast<CKLPtclQueryResourceInfo*>(curRequest)->resourceInfo.resourceId;
            step = existingResourceId.isEmpty() ? 7 : 6;
        } else {
            // A failed lookup does not end the run; the file is uploaded as if the content were
            // unknown.
            step = 7;
        }
        dropCurRequest();
        requestNext();
        return;
    }
    if (step == 7) {
        // A refused save-as stays in step 7, from which the next request starts the ordinary
        // upload.
        if (code != 0) {
            retMap.insert(QStringLiteral("stateDesc"), desc);
            qCDebug(lcProtocol) << "SaveAs status error:" << desc << " resId:" << resourceId();
            dropCurRequest();
            requestNext();
            return;
        }
        // Set before the choice below, so that a save-as ends in onPostEnd even for a file large
        // enough for parts.
        step = 10;
    }
    if (inParts && step != 10)
        onPartReply(code, desc);
    else
        onPostEnd(code, desc);
}

void CWQResourcePostTask::onPartReply(int code, const QString& desc)
{
    if (step == 8) {
        if (code != 0) {
            fail("QueryPartsInfo status error:", QStringLiteral("parts"), desc);
            return;
        }
        // Rounded up: 2500000 bytes give 3 parts, while exactly 2097152 give 2.
        partCount = int((resourceInfo.size + kPartSize - 1) / kPartSize);
        missingParts.clear();
        for (int part = 0; part < partCount; ++part)
            missingParts.append(QString::number(part));
        for (const QString& id : static_cast<CWQPtclResourceQueryPartsInfo*>(curRequest)->storedPartIds) {
            // The last @ is the separator, so a resource id containing one itself still yields the
            // part number.
            const int at = id.lastIndexOf(QLatin1Char('@'));
            if (at < 0)
                continue;
            const QString number = id.mid(at + 1);
            // Only a number still on the list counts, which ignores duplicates and parts beyond
            // the file and keeps partLength within its range.
            if (missingParts.removeOne(number))
                uploaded += partLength(number.toInt());
        }
        partIndex = 0;
    } else if (step == 9) {
        if (code != 0) {
            fail("PostPart status error:", QStringLiteral("part"), desc);
            return;
        }
        uploaded += curRequest->binary.size();
        markProgress();
        notifyProgressOf(resourceInfo.size, uploaded);
    } else {
        return;
    }
    dropCurRequest();
    requestNext();
}

void CWQResourcePostTask::onPostEnd(int code, const QString& desc)
{
    if (step != 10)
        return;
    // Code 101 ends the upload as a success just like 0.
    if (code != 0 && code != 101) {
        fail("postwhole status error:", QStringLiteral("post"), desc);
        return;
    }
    CWQModelResourceInfo final = static_cast<CKLPtclResource*>(curRequest)->resourceInfo;
    // A reply without an id must not replace the known one, since the row and the plain copy's
    // path are built from it.
    if (final.resourceId.isEmpty())
        final.resourceId = resourceInfo.resourceId;
    QString openPath = resourceInfo.localPath;
    if (final.isEncrypted != 0) {
        const QString plainPath = CWQResourceFiles::decFilePath(final.resourceId, final.fileName);
        // QFile::copy does not overwrite: a plain copy already there stays, and its path is still
        // the one reported.
        if (plainPath.isEmpty() || !QFile::copy(resourceInfo.localPath, plainPath))
            qCDebug(lcProtocol) << "Failed to copy file to:" << plainPath << " resId:" << resourceId();
        // A copy takes the user's file's mode; in the program's folder it is private.
        CWQResourceFiles::keepOwnPrivate(plainPath);
        if (!plainPath.isEmpty())
            openPath = plainPath;
    }
    // The row is written from the server's reply, so the local path is put in from the task's own
    // record first.
    final.localPath = resourceInfo.localPath;
    final.status = 2;
    CWQResourceStore::instance()->updateResource(uPlatId, final);
    retMap.insert(QStringLiteral("resinfo"), final.toMap());
    retMap.insert(QStringLiteral("desc"), desc);
    retMap.insert(QStringLiteral("totalSize"), 0);
    retMap.insert(QStringLiteral("currSize"), 0);
    retMap.insert(QStringLiteral("localPath"), openPath);
    dropCurRequest();
    step = 11;
    qCDebug(lcProtocol) << "post end success:"
                        << " resId:" << resourceId();
    finish(0);
}
