/*
 * Answers the HTTP requests a client makes beside its main connection. install binds each path to
 * a handler; those that need sessions or library data are run through callOn on the server's
 * thread, while the upload routes answer directly. Requests prove themselves by a signature over
 * the session key, checked in signedBySession. The library adds a second step: authtoskey.do
 * trades such a signature for an skey, which the folder, tag and file calls then carry. Library
 * changes stay in the maps of this object, and log uploads collect in a list guarded by a mutex.
 */
#include "tools/localserver/CWQLocalWebServices.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

namespace {

// library cuts this prefix off the path to get the name of the call, so the routes must be built
// with the same text.
const QString kLibrary = QStringLiteral("/dms/api/vkclient/");

// Hashes the UTF-8 bytes and gives lower-case hex; the comparison with the client's signature is
// case-sensitive.
QString sha1Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

// Loads the library from the server's data once. Folders and files are kept apart, joined by
// folderId, and files get their ids here in the order of the data.
CWQLocalWebServices::CWQLocalWebServices(CWQLocalServer& server)
    : m_server(server)
{
    const QVariantMap library = server.data().extras.value(QStringLiteral("library")).toMap();
    for (const QVariant& item : library.value(QStringLiteral("folders")).toList()) {
        QVariantMap folder = item.toMap();
        const qint64 folderId = folder.value(QStringLiteral("id")).toLongLong();
        // take removes "files" from the folder's map, so the map stored below can be sent as a
        // folder cell without its files inside.
        for (const QVariant& f : folder.take(QStringLiteral("files")).toList()) {
            const QVariantMap m = f.toMap();
            File file { m_nextFileId++, folderId, m.value(QStringLiteral("title")).toString(),
                m.value(QStringLiteral("fileType")).toString(),
                m.value(QStringLiteral("fileSize")).toString(),
                m.value(QStringLiteral("resourceId")).toString(),
                m.value(QStringLiteral("tags")).toStringList() };
            m_files.insert(file.id, file);
        }
        folder.insert(QStringLiteral("cellType"), QStringLiteral("folder"));
        // A later folder with the same id replaces the earlier one, while the files of both stay
        // listed under that id.
        m_folders.insert(folderId, folder);
    }
}

// The routes keep this object and the HTTP server by pointer and reference, so both must live as
// long as requests can arrive.
void CWQLocalWebServices::install(CWQLocalHttpServer& http)
{
    // The services that read sessions answer on the server's thread, where the sessions live.
    for (const char* name : { "authtoskey.do", "queryFolderList.do", "queryFolderCount.do", "queryTags.do",
             "queryFileList.do", "uploadFile.do", "deleteFile.do", "searchFileList.do" }) {
        const QString path = kLibrary + QLatin1String(name);
        http.addRoute(path, [this, &http, path](const Request& request) {
            // The query is decoded before callOn, and the inner lambda takes the values and the
            // path by copy, so nothing of the request is needed on the other thread.
            const QVariantMap values = query(request);
            return http.callOn(&m_server, [this, path, values] { return library(path, values); });
        });
    }
    http.addRoute(QStringLiteral("/qen-client/workbenchAppList"), [this, &http](const Request& request) {
        const QVariantMap values = query(request);
        return http.callOn(&m_server, [this, values] { return workbench(values); });
    });
    http.addRoute(QStringLiteral("/qen-client/menu/get"), [this, &http](const Request& request) {
        const QVariantMap values = query(request);
        return http.callOn(&m_server, [this, values] { return menu(values); });
    });
    http.addRoute(QStringLiteral("/opc/ishow"), [this, &http](const Request& request) {
        const QVariantMap values = query(request);
        return http.callOn(&m_server, [this, values] { return clickEvent(values); });
    });
    // Hands out the token that /upload asks for. It reads no session, so it needs no callOn.
    http.addRoute(QStringLiteral("/GetUploadDataStateServlet"), [](const Request&) {
        return json(QVariantMap { { QStringLiteral("errcode"), QStringLiteral("0") },
            { QStringLiteral("access_token"), uploadToken() } });
    });
    http.addRoute(QStringLiteral("/upload"), [this](const Request& request) {
        const QVariantMap values = query(request);
        // Anything but a POST with the handed-out token is refused with 403, both as the HTTP
        // status and in the body, and nothing is stored.
        if (request.method != "POST"
            || values.value(QStringLiteral("access_token")).toString() != uploadToken())
            return json(QVariantMap { { QStringLiteral("errcode"), 403 } }, 403);
        {
            // This handler does not go through callOn, so the list is shared between threads. The
            // block ends the lock before the logging and the reply.
            QMutexLocker lock(&m_mutex);
            m_uploads.append(Upload { values, request.headers.value("content-type"), request.body });
        }
        qCInfo(lcLocalServer) << "localserver: log upload of" << request.body.size() << "bytes";
        return json(QVariantMap { { QStringLiteral("errcode"), QStringLiteral("0") } });
    });
}

QList<CWQLocalWebServices::Upload> CWQLocalWebServices::uploads() const
{
    // The copy is made under the lock, so the caller gets a list that later uploads do not change.
    QMutexLocker lock(&m_mutex);
    return m_uploads;
}

// Only the query part of the request target is read. When a key comes twice, the last value wins,
// as insert replaces the earlier one.
QVariantMap CWQLocalWebServices::query(const Request& request)
{
    QVariantMap values;
    const QUrlQuery items(QUrl(QString::fromUtf8(request.target)));
    for (const auto& item : items.queryItems(QUrl::FullyDecoded))
        values.insert(item.first, item.second);
    return values;
}

// The client proves that it knows the session key without sending it: the parts are sorted as
// text, joined without separators and hashed with SHA-1. An unknown session fails at once, since
// there is no key to check with.
bool CWQLocalWebServices::signedBySession(const QVariantMap& query, bool withSessionId) const
{
    const QString sessionId = query.value(QStringLiteral("sessionId")).toString();
    const CWQLocalServer::Session* session = m_server.session(sessionId);
    if (!session)
        return false;
    // The key takes part as its Base64 text, not as raw bytes.
    QStringList values { QString::fromLatin1(session->sessionKey.toBase64()) };
    if (withSessionId)
        values.append(sessionId);
    values.append(query.value(QStringLiteral("timestamp")).toString());
    values.append(query.value(QStringLiteral("nonce")).toString());
    // Sorting makes the order of the parts above irrelevant. For example "Zm9v", "1700" and "ab"
    // give "1700Zm9vab", because digits sort before capitals and capitals before small letters.
    std::sort(values.begin(), values.end());
    return sha1Hex(values.join(QString())) == query.value(QStringLiteral("signature")).toString();
}

// The key is computed from the session id alone, so no table of issued keys is kept; validSkey
// finds the owner by computing it again for the ids of sessions.
QString CWQLocalWebServices::skeyOf(const QString& sessionId) const
{
    return QString::fromLatin1(CWQCommon::md5(QStringLiteral("library:") + sessionId).toHex());
}

bool CWQLocalWebServices::validSkey(const QVariantMap& query) const
{
    // A key is handed to one session; it works while that session lives.
    const QString skey = query.value(QStringLiteral("skey")).toString();
    return !skey.isEmpty() && m_server.anySession([&](const QString& id) { return skeyOf(id) == skey; });
}

CWQLocalWebServices::Response CWQLocalWebServices::json(const QVariantMap& body, int status)
{
    return Response { status, CWQJsonWriter::toJson(body), "application/json; charset=utf-8" };
}

// Refusals also travel with HTTP status 200; the client reads the result from "state". "content"
// is present only for OK, even if its cells are empty. Values in extra sit beside state and
// description, which win over entries of the same name.
CWQLocalWebServices::Response CWQLocalWebServices::libraryAnswer(
    const QString& state, const QString& description, const QVariantList& cells, const QVariantMap& extra)
{
    QVariantMap response = extra;
    response.insert(QStringLiteral("state"), state);
    response.insert(QStringLiteral("description"), description);
    QVariantMap body { { QStringLiteral("response"), response } };
    if (state == QLatin1String("OK"))
        body.insert(
            QStringLiteral("content"), QVariantList { QVariantMap { { QStringLiteral("cells"), cells } } });
    return json(body);
}

// Serves all library calls. The first two are checked by signature, the others by skey, so a
// client must call authtoskey.do before it can list or change anything. Runs on the server's
// thread, which keeps m_files and m_folders free of locks.
CWQLocalWebServices::Response CWQLocalWebServices::library(const QString& path, const QVariantMap& query)
{
    const QString name = path.mid(kLibrary.size());
    if (name == QLatin1String("authtoskey.do") || name == QLatin1String("queryFolderCount.do")) {
        if (!signedBySession(query, true))
            return libraryAnswer(QStringLiteral("DENIED"), QStringLiteral("Bad signature"), {});
        if (name == QLatin1String("queryFolderCount.do"))
            return libraryAnswer(
                QStringLiteral("OK"), QString(), {}, { { QStringLiteral("folderCount"), m_folders.size() } });
        return libraryAnswer(QStringLiteral("OK"), QString(), {},
            { { QStringLiteral("skey"), skeyOf(query.value(QStringLiteral("sessionId")).toString()) },
                { QStringLiteral("appId"), QStringLiteral("vokara-local") } });
    }
    if (!validSkey(query))
        return libraryAnswer(QStringLiteral("DENIED"), QStringLiteral("Unknown library key"), {});
    // A missing or unreadable folderId becomes 0, which the file lists below take as all folders.
    const qint64 folderId = query.value(QStringLiteral("folderId")).toLongLong();
    auto fileCell = [this](const File& file) {
        // A held file is listed with its own size, as a server knows its files.
        const qint64 held = m_server.resources().files().sizeOf(file.resourceId);
        // A negative size means that the resource store does not hold the file; then the text from
        // the data file or the upload is shown.
        const QString size = held >= 0 ? CWQCommon::formatFileSize(quint64(held)) : file.fileSize;
        return QVariantMap { { QStringLiteral("id"), file.id }, { QStringLiteral("title"), file.title },
            { QStringLiteral("subTitle"), size }, { QStringLiteral("fileType"), file.fileType },
            { QStringLiteral("fileSize"), size }, { QStringLiteral("cellType"), QStringLiteral("file") },
            { QStringLiteral("value"), file.resourceId }, { QStringLiteral("status"), QStringLiteral("0") } };
    };
    QVariantList cells;
    if (name == QLatin1String("queryFolderList.do")) {
        for (const QVariantMap& folder : qAsConst(m_folders))
            cells.append(folder);
    } else if (name == QLatin1String("queryTags.do")) {
        QStringList tags;
        for (const File& file : qAsConst(m_files)) {
            for (const QString& tag : file.tags) {
                // The list keeps each tag once, in the order of the files' ids. Unlike the file
                // lists, folderId 0 does not stand for all folders here.
                if (file.folderId == folderId && !tags.contains(tag))
                    tags.append(tag);
            }
        }
        for (const QString& tag : qAsConst(tags))
            cells.append(QVariantMap {
                { QStringLiteral("title"), tag }, { QStringLiteral("cellType"), QStringLiteral("tag") } });
    } else if (name == QLatin1String("queryFileList.do") || name == QLatin1String("searchFileList.do")) {
        const QString key = query.value(QStringLiteral("searchKey")).toString();
        for (const File& file : qAsConst(m_files)) {
            // An empty searchKey is contained in every title, so one condition serves both calls:
            // without a key it lists the folder, with "plan" it keeps titles such as "Year Plan".
            if ((folderId == 0 || file.folderId == folderId) && file.title.contains(key, Qt::CaseInsensitive))
                cells.append(fileCell(file));
        }
    } else if (name == QLatin1String("uploadFile.do")) {
        // Checked before an id is used up, so a refused upload leaves the library as it was.
        if (!m_folders.contains(folderId) || query.value(QStringLiteral("resourceId")).toString().isEmpty())
            return libraryAnswer(QStringLiteral("FAIL"), QStringLiteral("No such folder or resource"), {});
        const QString fileName = query.value(QStringLiteral("fileName")).toString();
        // The type is the text after the last dot in lower case: "Plan.V2.PDF" gives "pdf", and a
        // name without a dot gives the whole name. Empty tags are dropped, so "a,,b" gives two.
        File file { m_nextFileId++, folderId, fileName, fileName.section(QLatin1Char('.'), -1).toLower(),
            query.value(QStringLiteral("fileSize")).toString(),
            query.value(QStringLiteral("resourceId")).toString(),
            query.value(QStringLiteral("fileTags")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts) };
        m_files.insert(file.id, file);
        // The new cell goes back to the client, which learns from it the id that deleteFile.do
        // needs.
        cells.append(fileCell(file));
    } else if (name == QLatin1String("deleteFile.do")) {
        // A missing or unreadable fileId becomes 0, which no file has, so it ends in the same
        // refusal as an unknown id. On success the answer is OK without cells.
        if (m_files.remove(query.value(QStringLiteral("fileId")).toLongLong()) == 0)
            return libraryAnswer(QStringLiteral("FAIL"), QStringLiteral("No such file"), {});
    }
    return libraryAnswer(QStringLiteral("OK"), QString(), cells);
}

// The codes are strings in this service, while menu and clickEvent send numbers; a client that
// checks the type depends on this.
CWQLocalWebServices::Response CWQLocalWebServices::workbench(const QVariantMap& query)
{
    if (!signedBySession(query, true))
        return json({ { QStringLiteral("errcode"), QStringLiteral("403") },
            { QStringLiteral("errmsg"), QStringLiteral("Bad signature") },
            { QStringLiteral("result"), QVariantList() } });
    return json({ { QStringLiteral("errcode"), QStringLiteral("0") }, { QStringLiteral("errmsg"), QString() },
        { QStringLiteral("result"), m_server.data().extras.value(QStringLiteral("workbench")).toList() } });
}

CWQLocalWebServices::Response CWQLocalWebServices::menu(const QVariantMap& query)
{
    // The menu and click services sign without the session id, though sessionId must still be in
    // the query to find the key.
    if (!signedBySession(query, false))
        return json({ { QStringLiteral("errcode"), 403 },
            { QStringLiteral("errmsg"), QStringLiteral("Bad signature") } });
    const QString account = query.value(QStringLiteral("publicAccount")).toString();
    for (const QVariant& item : m_server.data().extras.value(QStringLiteral("publicAccounts")).toList()) {
        const QVariantMap entry = item.toMap();
        if (entry.value(QStringLiteral("userUniId")).toString() != account)
            continue;
        // Links of the menu may name this server as "${web}".
        Response response = json({ { QStringLiteral("errcode"), 0 },
            { QStringLiteral("menu"), entry.value(QStringLiteral("menu")) } });
        // The replacement works on the finished JSON, so it reaches links at any depth of the
        // menu. The URL goes in without escaping and therefore must hold no quotes or backslashes.
        response.body.replace("${web}", m_server.webBaseUrl().toUtf8());
        return response;
    }
    return json({ { QStringLiteral("errcode"), 404 },
        { QStringLiteral("errmsg"), QStringLiteral("No such public account") } });
}

// The event is only logged; whatever was clicked, the client is sent to the same news page.
CWQLocalWebServices::Response CWQLocalWebServices::clickEvent(const QVariantMap& query)
{
    if (!signedBySession(query, false))
        return json({ { QStringLiteral("errcode"), 403 },
            { QStringLiteral("errmsg"), QStringLiteral("Bad signature") } });
    const QString event = query.value(QStringLiteral("_fieldvalue_msgcontent")).toString();
    qCInfo(lcLocalServer).noquote() << "localserver: public-account click" << event;
    return json({ { QStringLiteral("errcode"), 0 }, { QStringLiteral("requestType"), QStringLiteral("view") },
        { QStringLiteral("redirectUrl"), m_server.webBaseUrl() + QStringLiteral("/pa/news.html") } });
}
