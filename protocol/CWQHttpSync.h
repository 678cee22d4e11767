#pragma once

#include <QByteArray>
#include <QString>

// Blocking HTTP calls for worker threads: each call makes its own access manager,
// sends one request and runs a local event loop until the reply has finished, the
// transfer has been silent for kTransferTimeoutMs, or the application quits.
namespace CWQHttpSync {

// No data in either direction for this long ends the request as failed.
constexpr int kTransferTimeoutMs = 30000;

// The Location of a 302 answer (body left empty), else an empty text with the body
// in *body; *body stays empty on every failure.
QString get(const QString& url, QByteArray* body);
// get, following one 302; a second redirect leaves *body empty.
void getFollowRedirect(QString url, QByteArray* body);
// The final body of getFollowRedirect as UTF-8 text; empty on failure.
QString getText(QString url);
// Posts a complete multipart body made with boundary; true when it finished without error.
bool postMultipart(const QString& url, const QString& boundary, const QByteArray& data);

} // namespace CWQHttpSync
