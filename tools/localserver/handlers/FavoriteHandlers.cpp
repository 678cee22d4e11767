// Favourites (messages the user keeps) and the user's cloud documents.
#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "protocol/packets/DocumentPackets.h"
#include "protocol/packets/FavoritePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/CWQLocalStateFile.h"

#include <QMap>

#include <memory>

namespace {

// Stores each user's favourites and cloud documents, serves them in pages from newest to oldest,
// and deletes them by id. One Collections object is shared by the handlers and loads its state
// when a request first needs it. Handlers call open() before they touch the maps or take an id,
// and save() after each change. Every save writes the whole state, with both collections and the
// id counter.
enum CollectionState {
    StateNoSource = 90,
    StateNoEntry = 91,
};

using Kept = QHash<QString, QMap<qint64, QVariantMap>>;

// What each user keeps, by user, by id. With a state folder they live in its
// "collections.json", written after every change and read back on first use, so they
// outlast a restart as with the service.
struct Collections {
    Kept favorites;
    Kept documents;
    // Shared by both collections: if a favourite takes 1, the next document takes 2. It is saved
    // with them, so the id of a deleted entry is not given out again after a reload.
    qint64 nextId = 1;
    QString file;
    bool opened = false;

    Collections& open(const CWQLocalServer& server);
    void save() const;
};

// Writes each user's entries as a plain list. The numeric keys can be dropped because every entry
// repeats its id under "id", which fromMap() uses to build the keys again.
QVariantMap toMap(const Kept& kept)
{
    QVariantMap out;
    for (auto user = kept.constBegin(); user != kept.constEnd(); ++user) {
        QVariantList entries;
        for (const QVariantMap& entry : user.value())
            entries.append(entry);
        out.insert(user.key(), entries);
    }
    return out;
}

// Reverses toMap(). Entries are keyed by their own "id", so if two of them share one, the later
// replaces the earlier. A user whose saved list is empty gets no entry, which reads the same as
// having none.
Kept fromMap(const QVariantMap& map)
{
    Kept kept;
    for (auto user = map.constBegin(); user != map.constEnd(); ++user)
        for (const QVariant& item : user.value().toList()) {
            const QVariantMap entry = item.toMap();
            kept[user.key()].insert(entry.value(QStringLiteral("id")).toLongLong(), entry);
        }
    return kept;
}

// Returns the object itself so that callers can chain on it. After the first call it costs only a
// flag test.
Collections& Collections::open(const CWQLocalServer& server)
{
    if (opened)
        return *this;
    // Set before reading, so a failed read is not tried again. A later retry would replace entries
    // made in the meantime.
    opened = true;
    file = server.statePath(QStringLiteral("collections.json"));
    QVariantMap state;
    // The path is passed by address, and save() later uses whatever this call leaves in it. When
    // it returns false, the maps stay empty and ids start at 1.
    if (!CWQLocalStateFile::readOrMoveAside(
            &file, QStringLiteral("favourites and documents"), QStringLiteral("they start empty"), &state))
        return *this;
    favorites = fromMap(state.value(QStringLiteral("favorites")).toMap());
    documents = fromMap(state.value(QStringLiteral("documents")).toMap());
    // A state without a counter converts to 0, which is raised to 1. Id 0 must stay unused because
    // the page queries read it as "from the newest".
    nextId = qMax<qint64>(1, state.value(QStringLiteral("nextId")).toLongLong());
    return *this;
}

void Collections::save() const
{
    // Without a path the collections live in memory only, and saving quietly does nothing.
    if (file.isEmpty())
        return;
    const QVariantMap state { { QStringLiteral("nextId"), nextId },
        { QStringLiteral("favorites"), toMap(favorites) },
        { QStringLiteral("documents"), toMap(documents) } };
    // A failed write is logged but not reported to the user. The change stays in memory, and the
    // next successful save includes it.
    if (!CWQLocalStateFile::write(file, state))
        qCWarning(lcLocalServer) << "localserver: cannot keep the favourites and documents in" << file;
}

// A page of entries, newest first, older than the id (0: the newest).
QVariantList newestBefore(const QMap<qint64, QVariantMap>& entries, qint64 before, int count)
{
    QVariantList page;
    // The map is sorted by ascending id, so walking backwards gives the newest first. constEnd()
    // is past the last entry, which is why the step back comes before the first read.
    for (auto it = entries.constEnd(); it != entries.constBegin();) {
        --it;
        // A count of 0 or less, which is also what a missing count becomes, means no limit.
        if (count > 0 && page.size() >= count)
            break;
        // The bound is exclusive, so the client passes the last id it has. With ids 1, 2, 3, 5 and
        // 8, a bound of 5 and a count of 2, the entries 8 and 5 are skipped and the page holds 3
        // and 2.
        if (before == 0 || it.key() < before)
            page.append(it.value());
    }
    return page;
}

// The entries must be one of the maps inside the given collections, since save() writes those and
// not the map passed in. An unknown id changes nothing and skips the write.
std::optional<QVariantMap> remove(Collections& kept, QMap<qint64, QVariantMap>& entries, qint64 id)
{
    if (entries.remove(id) == 0)
        return localReply(StateNoEntry, QStringLiteral("No such entry"));
    kept.save();
    return localReply();
}

} // namespace

void registerFavoriteHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    // Each handler holds a share of the object, so it stays alive after this function returns. No
    // file is read yet.
    auto kept = std::make_shared<Collections>();
    handlers.addSignedIn(PTCL_FAVORITE_CREATE,
        [kept](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            // Only a message the user took part in can be kept.
            const CWQLocalMessageStore::Message* message
                = server.messages().message(request.value(QStringLiteral("sourceId")).toULongLong());
            // A missing message, a revoked one and one the user took no part in all get the same
            // answer.
            if (!message || message->revoked || !message->participants.contains(user))
                return localReply(StateNoSource, QStringLiteral("No such message"));
            // The state must be loaded before the counter is used: otherwise ids would start at 1
            // again, and loading would then replace the new entry.
            kept->open(server);
            const QVariantMap body = message->body;
            QString domain;
            const CWQLocalDirectory::Member* author = server.directory().memberByUserUniId(message->sender);
            const qint64 id = kept->nextId++;
            // The favourite copies what it needs from the message, so it can be listed later
            // without looking the message up. Title and author fall back to the sender's id when
            // the directory does not know the sender.
            kept->favorites[user].insert(id,
                QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("sourceId"), message->id },
                    { QStringLiteral("sourceCategory"), request.value(QStringLiteral("sourceCategory")) },
                    { QStringLiteral("qunId"),
                        qint64(CWQCommon::parseGroupDialogId(message->dialogId, domain)) },
                    { QStringLiteral("contentType"), body.value(QStringLiteral("contentType")) },
                    { QStringLiteral("createTime"), server.messages().tick() },
                    { QStringLiteral("sourceCreateTime"), message->time },
                    { QStringLiteral("title"), author ? author->name : message->sender },
                    { QStringLiteral("authorName"), author ? author->name : message->sender },
                    // Messages carry their text in Base64; a favourite keeps it as text.
                    { QStringLiteral("content"),
                        QString::fromUtf8(QByteArray::fromBase64(
                            body.value(QStringLiteral("message")).toString().toLatin1())) },
                    { QStringLiteral("resId"), body.value(QStringLiteral("attachmentResId")) },
                    { QStringLiteral("mimeType"), body.value(QStringLiteral("mimeType")) },
                    { QStringLiteral("attachmentName"), body.value(QStringLiteral("attachmentName")) },
                    { QStringLiteral("extraContent"), body.value(QStringLiteral("extraContent")) },
                    { QStringLiteral("recordDomain"), server.domain() } });
            kept->save();
            return localReply(QStringLiteral("favoriteId"), id);
        });
    handlers.addSignedIn(PTCL_FAVORITE_REMOVE,
        [kept](CWQLocalSession& session, const QString& user, const QVariantMap& request) {
            Collections& open = kept->open(session.server());
            // The subscript gives a changeable reference to the user's own map, so an id that
            // belongs to another user is not found. A user without favourites gets an empty map
            // and the answer StateNoEntry.
            return remove(
                open, open.favorites[user], request.value(QStringLiteral("favoriteId")).toLongLong());
        });
    handlers.addSignedIn(PTCL_FAVORITE_QUERY_PRE,
        [kept](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            return localReply(QStringLiteral("favorites"),
                newestBefore(kept->open(session.server()).favorites.value(user),
                    request.value(QStringLiteral("favoriteId")).toLongLong(),
                    request.value(QStringLiteral("count")).toInt()));
        });
    handlers.addSignedIn(PTCL_DOCUMENT_CREATE,
        [kept](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            const QString resourceId = request.value(QStringLiteral("resourceId")).toString();
            // The document names a resource already uploaded.
            if (!server.resources().files().hasResource(resourceId))
                return localReply(StateNoSource, QStringLiteral("No such resource"));
            kept->open(server);
            const qint64 id = kept->nextId++;
            // One value serves as creation and modification time, so the two are equal in a new
            // document.
            const qint64 now = server.messages().tick();
            const CWQLocalDirectory::Member* self = server.directory().memberByUserUniId(user);
            // Built once and used twice, so the stored entry and the one in the reply are
            // identical. The size text is worked out now from the resource's content and stays
            // fixed in the entry.
            const QVariantMap document { { QStringLiteral("id"), id },
                { QStringLiteral("documentName"), request.value(QStringLiteral("documentName")) },
                { QStringLiteral("mimeType"), request.value(QStringLiteral("mimeType")) },
                { QStringLiteral("resourceId"), resourceId },
                // Display text, in the size format the client uses everywhere else.
                { QStringLiteral("showSize"),
                    CWQCommon::formatFileSize(
                        quint64(server.resources().files().content(resourceId).size())) },
                { QStringLiteral("creatorLoginName"), self ? self->mobile : QString() },
                { QStringLiteral("createTime"), now }, { QStringLiteral("modifyTime"), now },
                { QStringLiteral("recordDomain"), server.domain() } };
            kept->documents[user].insert(id, document);
            kept->save();
            return localReply(QStringLiteral("document"), document);
        });
    handlers.addSignedIn(PTCL_DOCUMENT_QUERY_PRE,
        [kept](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            return localReply(QStringLiteral("documents"),
                newestBefore(kept->open(session.server()).documents.value(user),
                    request.value(QStringLiteral("documentId")).toLongLong(),
                    request.value(QStringLiteral("count")).toInt()));
        });
    handlers.addSignedIn(PTCL_DOCUMENT_DELETE,
        [kept](CWQLocalSession& session, const QString& user, const QVariantMap& request) {
            Collections& open = kept->open(session.server());
            // Deletes only the entry in the user's list; the uploaded resource it names is not
            // touched here.
            return remove(
                open, open.documents[user], request.value(QStringLiteral("documentId")).toLongLong());
        });
}
