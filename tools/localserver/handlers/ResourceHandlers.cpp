/*
 * Answers the resource commands from a hash of records (m_stored) paired with one file per id on
 * disk. A request enters through handle(), which reads or writes bytes through content() and
 * store(), then describes the result with infoOf(). An upload in parts is a set of ordinary
 * resources whose ids contain '@', joined later by the complete-part command. Once setFolder() has
 * opened the index, store() also appends a line to it, and setFolder() reads those lines back at
 * the next start.
 */
#include "tools/localserver/handlers/ResourceHandlers.h"
#include "tools/localserver/CWQLocalLog.h"

#include "protocol/packets/ResourcePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalJournal.h"

#include "core/CWQCommonText.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

// State codes handed to localReply(). 503 is given only while m_refuseParts counts down, and 409
// only when joined parts differ from the MD5 the client sent.
enum ResourceState {
    StateNotFound = 404,
    StateBadRequest = 400,
    StateRefused = 503,
    StateDamaged = 409,
};

// Gives 32 lowercase hex digits. Code that compares the result with a client's string has to mind
// the case of that string.
QString md5Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace

ResourceHandlers::ResourceHandlers() = default;

// An empty or uncreatable folder returns before any member changes, so the folder in use so far
// stays in use.
void ResourceHandlers::setFolder(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (!folder.isEmpty())
            qCWarning(lcLocalServer) << "localserver: cannot create the resource folder" << folder;
        return;
    }
    m_folder = folder;
    // Closed first because a QFile must not be given a new name while it is open, which it is
    // after an earlier call. The resource files are named by hex digests, so none of them can
    // collide with index.jsonl.
    m_index.close();
    m_index.setFileName(QDir(folder).filePath(QStringLiteral("index.jsonl")));
    // One line per stored resource; a later line for the same id wins.
    if (m_index.open(QIODevice::ReadOnly)) {
        while (!m_index.atEnd()) {
            QVariantMap entry;
            // A line that does not parse, such as one cut short, is skipped and the rest still
            // load.
            if (!CWQJsonReader::parseObject(m_index.readLine().trimmed(), &entry, nullptr))
                continue;
            Stored stored;
            stored.fileName = entry.value(QStringLiteral("fileName")).toString();
            stored.mimeType = entry.value(QStringLiteral("mimeType")).toString();
            stored.md5 = entry.value(QStringLiteral("md5")).toString();
            stored.size = entry.value(QStringLiteral("size")).toLongLong();
            // insert() replaces the entry of an equal key, which is how the later line wins. The
            // fields for enciphered resources are not in the index and keep their defaults here.
            m_stored.insert(entry.value(QStringLiteral("resourceId")).toString(), stored);
        }
        m_index.close();
    }
    // Reopened for appending only after the old lines are read; store() adds to the index only
    // while this file is open.
    if (!CWQLocalJournal::openForAppend(m_index))
        qCWarning(lcLocalServer) << "localserver: cannot write" << m_index.fileName();
}

bool ResourceHandlers::handles(quint32 command) const
{
    // Keep this list in step with the switch in handle(): a command named only here would reach
    // the default case there and be answered with StateBadRequest.
    switch (command) {
    case PTCL_RESOURCE_POST:
    case PTCL_QUERY_RESOURCE_INFO:
    case PTCL_RESOURCE_GET_PART:
    case PTCL_RESOURCE_COMPLETE_PART:
    case PTCL_RESOURCE_QUERY_PARTS_INFO:
    case PTCL_SAVE_AS_RESOURCE:
    case PTCL_RESOURCE_QUERY_KEY:
        return true;
    default:
        return false;
    }
}

// Hashing gives a fixed-length name without separators, so an id such as "../x" stays inside the
// folder. Without a set folder the files go to m_dir, which QTemporaryDir removes when this object
// is destroyed.
QString ResourceHandlers::pathOf(const QString& resId) const
{
    // Ids come from clients: the file name is their digest, never the id itself.
    return QDir(m_folder.isEmpty() ? m_dir.path() : m_folder)
        .filePath(
            QString::fromLatin1(QCryptographicHash::hash(resId.toUtf8(), QCryptographicHash::Sha1).toHex()));
}

// An empty result means either an unreadable file or a resource of no bytes, so callers that must
// tell them apart ask m_stored.
QByteArray ResourceHandlers::content(const QString& resId) const
{
    QFile file(pathOf(resId));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ResourceHandlers::store(
    const QString& resId, const QByteArray& data, const QString& fileName, const QString& mimeType)
{
    QFile file(pathOf(resId));
    // The empty id is tested before open(), so it never creates or truncates a file. The record
    // and the index line follow only after write() has taken all the bytes.
    if (resId.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(data) != data.size())
        return false;
    Stored stored;
    stored.fileName = fileName;
    stored.mimeType = mimeType;
    stored.md5 = md5Of(data);
    stored.size = data.size();
    // Replaces the whole record, so storing plain data over an enciphered resource also resets
    // plainSize to -1.
    m_stored.insert(resId, stored);
    if (m_index.isOpen()) {
        const QVariantMap entry { { QStringLiteral("resourceId"), resId },
            { QStringLiteral("fileName"), fileName }, { QStringLiteral("mimeType"), mimeType },
            { QStringLiteral("md5"), stored.md5 }, { QStringLiteral("size"), stored.size } };
        m_index.write(CWQJsonWriter::toJson(entry) + '\n');
        // Flushed for each resource, so the line does not wait in the QFile buffer until the index
        // is closed.
        m_index.flush();
    }
    return true;
}

void ResourceHandlers::storeSizeVariants(
    const QString& resId, const QByteArray& data, const QString& fileName, const QString& mimeType)
{
    // Parts hold only a slice of a picture, and other types have nothing to scale.
    if (resId.contains(QLatin1Char('@')) || !mimeType.startsWith(QLatin1String("image/")))
        return;
    const QString base = CWQCommon::removeResIdSuffix(resId);
    // Stops an upload that is itself a "_200" or "_96" variant from producing variants again,
    // which would overwrite it with a re-encoded copy.
    if (base.isEmpty() || base + QStringLiteral("_200") == resId || base + QStringLiteral("_96") == resId)
        return;
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage picture = reader.read();
    if (picture.isNull())
        return;
    for (const int side : { 200, 96 }) {
        // For example 800x600 becomes 200x150 and then 96x72, while 150x100 keeps its size for
        // "_200" and becomes 96x64 for "_96".
        const QImage fitted = picture.width() > side || picture.height() > side
            ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : picture;
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        // A picture read in a format Qt cannot write (gif) is kept as PNG.
        if (!fitted.save(&out, format.isEmpty() || format == "gif" ? "png" : format.constData()))
            continue;
        // Calls store(), not putResource(), so a variant does not start another round of variants.
        store(base + QLatin1Char('_') + QString::number(side), bytes, fileName, mimeType);
    }
}

void ResourceHandlers::putResource(
    const QString& resId, const QByteArray& data, const QString& fileName, const QString& mimeType)
{
    if (store(resId, data, fileName, mimeType))
        storeSizeVariants(resId, data, fileName, mimeType);
}

void ResourceHandlers::putEnciphered(const QString& resId, const QByteArray& data, const QByteArray& plain,
    const QString& resUrl, const QString& cipherKey, const QString& fileName, const QString& mimeType)
{
    // The enciphered bytes get no size variants, since they cannot be read as a picture. An empty
    // file name falls back to the id.
    if (!store(resId, data, fileName.isEmpty() ? resId : fileName, mimeType))
        return;
    // store() has just put a fresh record here, so the reference is to an existing entry. These
    // four fields live in memory only.
    Stored& stored = m_stored[resId];
    stored.plainSize = plain.size();
    stored.plainMd5 = md5Of(plain);
    stored.resUrl = resUrl;
    stored.cipherKey = cipherKey;
}

// For an unknown id this would describe an empty record, so the lookup commands check m_stored
// first.
QVariantMap ResourceHandlers::infoOf(const QString& resId) const
{
    const Stored stored = m_stored.value(resId);
    QVariantMap info;
    info.insert(QStringLiteral("resourceId"), resId);
    info.insert(QStringLiteral("fileName"), stored.fileName);
    // The server's folder of the file: a record that names one is held whole by the server.
    info.insert(QStringLiteral("filePath"), QStringLiteral("/store/resources"));
    info.insert(QStringLiteral("mimeType"), stored.mimeType);
    info.insert(QStringLiteral("size"), stored.size);
    info.insert(QStringLiteral("fileSize"), stored.size);
    info.insert(QStringLiteral("md5"), m_announcedMd5.value(resId, stored.md5));
    info.insert(QStringLiteral("isEncrypted"), 0);
    // A plainSize of 0 is a valid enciphered resource; only -1 means plain. The inserts replace
    // the values set above: with 1000 plain bytes stored as 1016, "size" is 1000 and "fileSize"
    // stays 1016. The key is not part of the record sent.
    if (stored.plainSize >= 0) {
        info.insert(QStringLiteral("isEncrypted"), 1);
        info.insert(QStringLiteral("size"), stored.plainSize);
        info.insert(QStringLiteral("md5"), m_announcedMd5.value(resId, stored.plainMd5));
        info.insert(QStringLiteral("fileMd5"), stored.md5);
        info.insert(QStringLiteral("resUrl"), stored.resUrl);
    }
    return info;
}

ResourceHandlers::Reply ResourceHandlers::handle(
    quint32 command, const QVariantMap& request, const QByteArray& binary)
{
    Reply reply { localReply(), QByteArray(), QByteArray() };
    const QString resId = request.value(QStringLiteral("resourceId")).toString();
    const bool isPart = resId.contains(QLatin1Char('@'));
    // Tested before the switch, so a refused part leaves nothing stored. Uploads and downloads
    // share the counter: after refuseParts(2) the next two part requests get 503 and the third is
    // served. Whole uploads do not use it up.
    if (m_refuseParts > 0
        && (command == PTCL_RESOURCE_GET_PART || (command == PTCL_RESOURCE_POST && isPart))) {
        --m_refuseParts;
        reply.body = localReply(StateRefused, QStringLiteral("Busy, try again"));
        return reply;
    }
    switch (command) {
    case PTCL_RESOURCE_POST: {
        const QString fileName = request.value(QStringLiteral("fileName")).toString();
        const QString mimeType = request.value(QStringLiteral("mimeType")).toString();
        if (!store(resId, binary, fileName, mimeType)) {
            reply.body = localReply(StateBadRequest, QStringLiteral("Cannot store the resource"));
            break;
        }
        reply.body.insert(QStringLiteral("resourceInfo"), infoOf(resId));
        storeSizeVariants(resId, binary, fileName, mimeType);
        break;
    }
    case PTCL_QUERY_RESOURCE_INFO: {
        const QString md5 = request.value(QStringLiteral("md5")).toString();
        QString found;
        if (md5.isEmpty()) {
            found = m_stored.contains(resId) ? resId : QString();
        } else {
            // With an MD5 given, the id in the request is ignored. The match is on the stored
            // form, and parts are passed over so that a slice is not offered as a whole file.
            // Among equal contents, whichever QHash yields first is taken.
            for (auto it = m_stored.constBegin(); it != m_stored.constEnd() && found.isEmpty(); ++it) {
                if (it.value().md5 == md5 && !it.key().contains(QLatin1Char('@')))
                    found = it.key();
            }
        }
        if (found.isEmpty())
            reply.body = localReply(StateNotFound, QStringLiteral("No such resource"));
        else
            reply.body.insert(QStringLiteral("resourceInfo"), infoOf(found));
        break;
    }
    case PTCL_RESOURCE_GET_PART: {
        if (!m_stored.contains(resId)) {
            reply.body = localReply(StateNotFound, QStringLiteral("No such resource"));
            break;
        }
        const QByteArray data = content(resId);
        const qint64 position = request.value(QStringLiteral("position")).toLongLong();
        const qint64 length = request.value(QStringLiteral("length")).toLongLong();
        // A position equal to the size is allowed and gives an empty range.
        if (position < 0 || position > data.size()) {
            reply.body = localReply(StateBadRequest, QStringLiteral("Position out of range"));
            break;
        }
        // A length of 0 or less means up to the end, and mid() cuts a range that runs past it: of
        // 10 bytes, position 8 with length 5 gives 2. The MD5 below covers this range only, not
        // the whole resource.
        reply.binary = data.mid(int(position), length > 0 ? int(length) : -1);
        reply.body.insert(QStringLiteral("md5"), md5Of(reply.binary));
        break;
    }
    case PTCL_RESOURCE_COMPLETE_PART: {
        QByteArray joined;
        // Parts are joined in the order the client lists them. One missing part ends the command
        // before anything is stored; the parts themselves stay stored after a successful join.
        for (const QVariant& part : request.value(QStringLiteral("partResourceIdList")).toList()) {
            if (!m_stored.contains(part.toString())) {
                reply.body = localReply(StateBadRequest, QStringLiteral("A part is missing"));
                return reply;
            }
            joined.append(content(part.toString()));
        }
        const QString md5 = request.value(QStringLiteral("md5")).toString();
        // The check is skipped when the client sends no MD5, and ignores case because md5Of()
        // gives lowercase.
        if (!md5.isEmpty() && md5.compare(md5Of(joined), Qt::CaseInsensitive) != 0) {
            reply.body = localReply(StateDamaged, QStringLiteral("The parts do not match the MD5"));
            break;
        }
        const QString fileName = request.value(QStringLiteral("fileName")).toString();
        const QString mimeType = request.value(QStringLiteral("mimeType")).toString();
        store(resId, joined, fileName, mimeType);
        reply.body.insert(QStringLiteral("resourceInfo"), infoOf(resId));
        storeSizeVariants(resId, joined, fileName, mimeType);
        break;
    }
    case PTCL_RESOURCE_QUERY_PARTS_INFO: {
        QVariantList parts;
        // The '@' belongs to the prefix so that "a1" does not also collect the parts of "a12".
        // With no parts the reply holds an empty list, not an error.
        const QString prefix = resId + QLatin1Char('@');
        for (auto it = m_stored.constBegin(); it != m_stored.constEnd(); ++it) {
            if (it.key().startsWith(prefix))
                parts.append(QVariantMap { { QStringLiteral("resourceId"), it.key() } });
        }
        reply.body.insert(QStringLiteral("resourceInfoList"), parts);
        break;
    }
    case PTCL_SAVE_AS_RESOURCE: {
        const QString from = request.value(QStringLiteral("fromResourceId")).toString();
        const QString to = request.value(QStringLiteral("toResourceId")).toString();
        const QString fileName = request.value(QStringLiteral("toFileName")).toString();
        const QByteArray data = content(from);
        // The copy takes its MIME type from the source and its name from the request. value()
        // returns a copy of the record, so the insert inside store() cannot invalidate the string
        // passed in.
        if (!m_stored.contains(from) || !store(to, data, fileName, m_stored.value(from).mimeType)) {
            reply.body = localReply(StateNotFound, QStringLiteral("No such resource"));
            break;
        }
        reply.body.insert(QStringLiteral("resourceInfo"), infoOf(to));
        storeSizeVariants(to, data, fileName, m_stored.value(to).mimeType);
        break;
    }
    default:
        reply.body = localReply(StateBadRequest, QStringLiteral("Not supported here"));
        break;
    }
    return reply;
}
