/*
 * Uploads log files to the current account's statistics server after cutting known secrets out of
 * them. upload() finds the server, checks its address, asks it for a token and only then has
 * buildBody() read, scrub and encode the files. The requests run one after the other on the
 * calling thread, so it must be one that may block.
 */
#include "modules/CWQLogUpload.h"
#include "modules/CWQModulesLog.h"

#include "core/CWQJsonReader.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "modules/CWQWebService.h"
#include "protocol/CWQHttpSync.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>
#include <QVariantMap>

const QByteArray CWQLogUpload::kBoundary = QByteArrayLiteral("========7d4a6d158c9");

namespace {

const QString kOsName = QStringLiteral("Windows");
const QByteArray kRedacted = QByteArrayLiteral("<redacted>");
// Shorter values would cut ordinary text out of the logs.
const int kMinSecretLength = 8;

// Logs may show a key in any of three forms, and scrub() measures each on its own. A 6-byte value
// is too short raw, but its 8 Base64 and 12 hex characters are long enough to be cut.
void addForms(QList<QByteArray>& secrets, const QByteArray& raw)
{
    if (raw.isEmpty())
        return;
    secrets << raw << raw.toBase64() << raw.toHex();
}

} // namespace

// Covers every platform the registry lists, not just the one uploaded to, since the logs may
// mention any of them. Text values become UTF-8 because scrub() compares bytes.
QList<QByteArray> CWQLogUpload::platformSecrets()
{
    QList<QByteArray> secrets;
    CWQBuilder* builder = CWQBuilder::instance();
    for (CWQUniPlatManager* platform : builder->getRealPlatManagers()) {
        const quint64 id = platform->uPlatId();
        addForms(secrets, builder->getSessionId(id).toUtf8());
        addForms(secrets, builder->getSessionKey(id));
        addForms(secrets, builder->getCryptKey(id));
        addForms(secrets, builder->getInitSeq(id).toUtf8());
        addForms(secrets, builder->getPassword(id).toUtf8());
    }
    return secrets;
}

// Works on its own copy, so the caller's bytes stay as they were.
QByteArray CWQLogUpload::scrub(QByteArray content, const QList<QByteArray>& secrets)
{
    for (const QByteArray& secret : secrets) {
        if (secret.size() >= kMinSecretLength)
            content.replace(secret, kRedacted);
    }
    return content;
}

QByteArray CWQLogUpload::buildBody(
    const QStringList& files, const QList<QByteArray>& secrets, const QDateTime& when)
{
    // The delimiter line is two dashes plus kBoundary, and the closing one has two more at the
    // end. Base64 has no dash in its alphabet, so file data cannot imitate either.
    QByteArray body = "--" + kBoundary + "\r\n";
    body += "Content-Disposition: form-data;name=\"file\";filename=\"" + kOsName.toUtf8() + '_'
        + when.toString(QStringLiteral("yyyyMMddhhmmss")).toUtf8() + ".dmp\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    // '+' is a Base64 character, so the line breaks around the run are what sets it apart:
    // toBase64() writes none itself.
    const QByteArray separator = "\r\n" + QByteArray(56, '+') + "\r\n";
    for (int i = 0; i < files.size(); ++i) {
        QFile file(files.at(i));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (i > 0)
            body += separator;
        // Scrubbing has to come before the encoding, which would hide the secrets from a byte
        // search. Each file is encoded separately, so padding can occur before a separator and the
        // parts must be decoded one by one.
        body += scrub(file.readAll(), secrets).toBase64();
    }
    body += "\r\n--" + kBoundary + "--\r\n";
    return body;
}

void CWQLogUpload::upload(const QStringList& files)
{
    if (files.isEmpty())
        return;
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 current = builder->getCurrentUPlatId();
    // Only the address is copied out, so the blocking requests below run outside withPlatform().
    QString statUrl;
    if (!builder->withPlatform(
            current, [&](CWQUniPlatManager* p) { statUrl = p->serverInfo().serverAttr.statUrl; })
        || statUrl.isEmpty())
        return;
    // The token and the files go to the account's own statistics server only.
    if (!CWQWebService::isOwnWebAddress(current, statUrl))
        return;
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    const CWQClientInfo client = settings->getClientInfo();
    const QString nativeId = client.clientNativeId;
    qCDebug(vkModules) << "clientnativeId:" << nativeId;

    const QString state = CWQHttpSync::getText(statUrl + QStringLiteral("/GetUploadDataStateServlet"));
    if (state.isEmpty()) {
        qCWarning(vkModules) << "can't get response from libbase server";
        return;
    }
    QVariantMap stateMap;
    CWQJsonReader::parseObject(state.toUtf8(), &stateMap);
    QString token;
    if (!stateMap.isEmpty()) {
        // Comparing as text accepts both the number 0 and the string "0". A reply without errcode
        // gives an empty string and ends the upload.
        if (stateMap.value(QStringLiteral("errcode")).toString() != QLatin1String("0"))
            return;
        token = stateMap.value(QStringLiteral("access_token")).toString();
    }
    // Keeps a value from breaking the query: "a&b" becomes "a%26b". The encoded result is plain
    // ASCII, so Latin-1 loses nothing.
    auto value = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString type = QSysInfo::productType();
    const QString address = statUrl + QStringLiteral("/upload") + QStringLiteral("?access_token=")
        + value(token) + QStringLiteral("&clientNativeId=") + value(nativeId) + QStringLiteral("&osName=")
        + value(kOsName) + QStringLiteral("&osVersion=") + value(QSysInfo::productVersion())
        + QStringLiteral("&appVersion=") + value(settings->getMajorVersion())
        + QStringLiteral("&appVersionCode=") + QString::number(client.versionMin)
        + QStringLiteral("&platformVendor=") + value(type) + QStringLiteral("&platformModel=") + value(type)
        + QStringLiteral("&type=10");
    // Secrets are collected here, after the token request, so they are as fresh as possible when
    // the files are read.
    const QByteArray body = buildBody(files, platformSecrets(), QDateTime::currentDateTime());
    if (!CWQHttpSync::postMultipart(address, QString::fromLatin1(kBoundary), body))
        qCWarning(vkModules) << "post log file error";
}
