#pragma once

#include <QByteArray>
#include <QString>

// Blocking HTTP calls for worker threads: each call makes its own access manager,
// sends one request and runs a local event loop until the reply has finished, the
// transfer has been silent for kTransferTimeoutMs, or the registry says the program is ending.
namespace CWQHttpSync {

// No data in either direction for this long ends the request as failed.
constexpr int kTransferTimeoutMs = 30000;

// What one request may take. Every request asks for the body as it is (no compression,
// CWQNetworkAccessManager), so the bytes counted are the bytes that arrive. maxBytes >= 0: a longer body is
// abandoned as soon as it announces or passes that size. deadlineMs > 0: an answer that has not begun by then
// (redirects included) is given up; the body itself is judged by its rate, so a big answer at a
// slow link's steady pace arrives however long it takes. minBytesPerSecond > 0: once rateGraceMs
// have passed since the answer began, a body arriving slower than that on average is abandoned;
// a host that answers a byte at a time holds a thread for seconds, not for as long as it likes
// (the silence timeout alone restarts at every byte).
struct Limits {
    qint64 maxBytes = -1;
    int deadlineMs = 0;
    qint64 minBytesPerSecond = 0;
    int rateGraceMs = 0;
    // The bounds of a fetch that a message causes (CWQWebFetch), with that many bytes at most.
    static Limits messageFetch(qint64 maxBytes);
};

// The Location of a 302 answer (body left empty), else an empty text with the body
// in *body; *body stays empty on every failure, a bound that ended it included.
QString get(const QString& url, QByteArray* body, const Limits& limits);
// The same; *hostFailed tells that the host gave no answer or was cut by the time bounds (not
// set when the program is ending).
QString get(const QString& url, QByteArray* body, const Limits& limits, bool* hostFailed);
QString get(const QString& url, QByteArray* body, qint64 maxBytes = -1);
// get, following one 302; a second redirect leaves *body empty.
void getFollowRedirect(QString url, QByteArray* body);
// What a text answer of the services (a page of JSON, a library listing) can be; a longer one
// is abandoned.
constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;
// The body of getBytes as UTF-8 text; empty on failure.
QString getText(const QString& url, qint64 maxBytes = kMaxTextBytes);
// The body of an http or https address (one redirect, to http or https, followed), at most
// maxBytes; empty when longer, on another scheme or on failure.
QByteArray getBytes(const QString& url, qint64 maxBytes);
// The same within all of the limits (maxBytes >= 0 required).
QByteArray getBytes(const QString& url, const Limits& limits);
// The same, with *hostFailed as get gives it.
QByteArray getBytes(const QString& url, const Limits& limits, bool* hostFailed);
// Posts a complete multipart body made with boundary; true when it finished without error.
bool postMultipart(const QString& url, const QString& boundary, const QByteArray& data);

} // namespace CWQHttpSync
