#include "protocol/CWQHttpSync.h"

#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "protocol/CWQNetworkAccessManager.h"
#include "protocol/ProtocolLog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

QNetworkRequest makeRequest(const QString& url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(CWQHttpSync::kTransferTimeoutMs);
    return request;
}

std::unique_ptr<CWQNetworkAccessManager> makeManager()
{
    auto manager = std::make_unique<CWQNetworkAccessManager>();
    QObject::connect(manager.get(), &QNetworkAccessManager::sslErrors, manager.get(),
        &CWQNetworkAccessManager::onsslErrors);
    return manager;
}

// What a bounded request lets the reply read ahead of the caller.
constexpr qint64 kReadAheadBytes = 256 * 1024;

// How often a waiting call looks whether the program is ending.
constexpr int kQuitCheckMs = 100;

// Why a wait ended.
enum class Wait { Finished, Quit, TimeBound };

// Runs a local loop until the reply finishes; a program that is ending aborts it, and so does a
// request whose answer has not begun by its deadline or, once its answer has begun and the grace
// has passed, one whose body comes slower than the limits' rate. The deadline is the wait for a
// host to answer: a big body at an honest pace takes as long as it takes. The registry's quit
// flag is read on the calling thread rather than heard from the application's aboutToQuit: a
// worker's loop that went while that signal was being emitted left its connection orphaned, and
// Qt never freed its slot.
Wait waitFor(QNetworkReply* reply, const CWQHttpSync::Limits& limits = CWQHttpSync::Limits())
{
    if (reply->isFinished())
        return Wait::Finished;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceStart;
    sinceStart.start();
    QElapsedTimer sinceAnswer;
    qint64 received = 0;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&sinceAnswer] {
        if (!sinceAnswer.isValid())
            sinceAnswer.start();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
        [&received](qint64 done, qint64) { received = done; });
    Wait ended = Wait::Finished;
    QTimer quitCheck;
    QObject::connect(&quitCheck, &QTimer::timeout, reply, [&] {
        if (CWQPlatformDirectory::instance()->isQuitStatus()) {
            ended = Wait::Quit;
            reply->abort();
        } else if (!sinceAnswer.isValid() && limits.deadlineMs > 0
            && sinceStart.elapsed() >= limits.deadlineMs) {
            qCDebug(lcProtocol) << "http request past its deadline:" << CWQUtil::addressForLog(reply->url());
            ended = Wait::TimeBound;
            reply->abort();
        } else if (limits.minBytesPerSecond > 0 && sinceAnswer.isValid()
            && sinceAnswer.elapsed() >= limits.rateGraceMs
            && received * 1000 < limits.minBytesPerSecond * sinceAnswer.elapsed()) {
            qCDebug(lcProtocol) << "http answer too slow:" << received << "bytes in" << sinceAnswer.elapsed()
                                << "ms" << CWQUtil::addressForLog(reply->url());
            ended = Wait::TimeBound;
            reply->abort();
        }
    });
    quitCheck.start(kQuitCheckMs);
    loop.exec();
    return ended;
}

} // namespace

namespace CWQHttpSync {

Limits Limits::messageFetch(qint64 maxBytes)
{
    Limits limits;
    limits.maxBytes = maxBytes;
    limits.deadlineMs = CWQWebFetch::kDeadlineMs;
    limits.minBytesPerSecond = CWQWebFetch::kMinBytesPerSecond;
    limits.rateGraceMs = CWQWebFetch::kRateGraceMs;
    return limits;
}

QString get(const QString& url, QByteArray* body, qint64 maxBytes)
{
    Limits limits;
    limits.maxBytes = maxBytes;
    return get(url, body, limits);
}

QString get(const QString& url, QByteArray* body, const Limits& limits)
{
    return get(url, body, limits, nullptr);
}

QString get(const QString& url, QByteArray* body, const Limits& limits, bool* hostFailed)
{
    const qint64 maxBytes = limits.maxBytes;
    body->clear();
    if (hostFailed)
        *hostFailed = false;
    if (CWQPlatformDirectory::instance()->isQuitStatus())
        return QString();
    auto manager = makeManager();
    QNetworkReply* reply = manager->get(makeRequest(url));
    QByteArray received;
    if (maxBytes >= 0) {
        // The body is taken out as it comes, and the reply reads from the socket no faster than
        // that, so a body that never ends is stopped at the bound rather than held in memory
        // first; an announced size past the bound ends the request before the body is read.
        reply->setReadBufferSize(kReadAheadBytes);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > maxBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, &received] {
            received += reply->readAll();
            if (received.size() > maxBytes)
                reply->abort();
        });
    }
    const Wait ended = waitFor(reply, limits);
    // No answer at all, or one cut by the time bounds: the host, not this address, is at fault.
    if (hostFailed && ended != Wait::Quit)
        *hostFailed = ended == Wait::TimeBound
            || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    QString redirect;
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcProtocol) << "http request error1:"
                            << CWQUtil::errorForLog(reply->errorString(), reply->url())
                            << " url:" << CWQUtil::addressForLog(url);
    } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 302
        && !reply->rawHeader("Location").isEmpty()) {
        redirect = QString::fromUtf8(reply->rawHeader("Location"));
    } else {
        *body = received + reply->readAll();
    }
    // The reply goes with its manager when this call returns.
    reply->deleteLater();
    return redirect;
}

void getFollowRedirect(QString url, QByteArray* body)
{
    const QString target = get(url, body);
    if (target.isEmpty())
        return;
    qCDebug(lcProtocol) << "redirectURL:" << CWQUtil::addressForLog(target);
    // A second redirect is not followed: its target is dropped and the body stays empty.
    get(target, body);
}

QString getText(const QString& url, qint64 maxBytes)
{
    return QTextCodec::codecForName("utf8")->toUnicode(getBytes(url, maxBytes));
}

QByteArray getBytes(const QString& url, qint64 maxBytes)
{
    Limits limits;
    limits.maxBytes = maxBytes;
    return getBytes(url, limits);
}

QByteArray getBytes(const QString& url, const Limits& limits)
{
    return getBytes(url, limits, nullptr);
}

QByteArray getBytes(const QString& url, const Limits& limits, bool* hostFailed)
{
    const qint64 maxBytes = limits.maxBytes;
    const auto isWeb = [](const QString& address) {
        const QString scheme = QUrl(address).scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https");
    };
    QByteArray body;
    if (!isWeb(url))
        return body;
    QElapsedTimer clock;
    clock.start();
    if (hostFailed)
        *hostFailed = false;
    const QString target = get(url, &body, limits, hostFailed);
    // Another scheme would read a local file or start a program's handler for the sender.
    if (!target.isEmpty() && isWeb(target)) {
        // The deadline is the wait for the final answer to begin, redirect included.
        Limits rest = limits;
        if (rest.deadlineMs > 0)
            rest.deadlineMs = int(qMax<qint64>(1, rest.deadlineMs - clock.elapsed()));
        get(target, &body, rest, hostFailed);
    }
    if (body.size() > maxBytes)
        body.clear();
    return body;
}

bool postMultipart(const QString& url, const QString& boundary, const QByteArray& data)
{
    auto manager = makeManager();
    QNetworkRequest request = makeRequest(url);
    request.setRawHeader("connection", "Keep-Alive");
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toLatin1());
    QNetworkReply* reply = manager->post(request, data);
    waitFor(reply);
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok)
        qCDebug(lcProtocol) << "http post request error:"
                            << CWQUtil::errorForLog(reply->errorString(), reply->url())
                            << " url:" << CWQUtil::addressForLog(url);
    reply->deleteLater();
    return ok;
}

} // namespace CWQHttpSync
