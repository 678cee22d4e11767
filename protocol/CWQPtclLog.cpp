#include "protocol/CWQPtclLog.h"

#include "core/CWQSettingsGlobal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QTextStream>

#include <functional>

namespace CWQPtclLog {

namespace {

QMutex g_pathMutex;
QString g_path;

QVariant redactValue(const QVariant& value);

QVariantList redactList(const QVariantList& list)
{
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& item : list)
        out.append(redactValue(item));
    return out;
}

QVariant redactValue(const QVariant& value)
{
    if (value.type() == QVariant::Map)
        return redact(value.toMap());
    if (value.type() == QVariant::List)
        return redactList(value.toList());
    return value;
}

} // namespace

QString redactedMark()
{
    return QStringLiteral("<redacted>");
}

bool isSecretKey(const QString& key)
{
    static const QSet<QString> exact {
        QStringLiteral("sessionid"),
        QStringLiteral("sessionkey"),
        QStringLiteral("checkcode"),
        QStringLiteral("p12cert"),
        QStringLiteral("cert"),
        QStringLiteral("certificate"),
        QStringLiteral("initseq"),
        QStringLiteral("svalue"),
        QStringLiteral("cipherkey"),
        QStringLiteral("skey"),
        QStringLiteral("secret"),
        QStringLiteral("pwd"),
    };
    const QString lower = key.toLower();
    return exact.contains(lower) || lower.contains(QLatin1String("password"))
        || lower.contains(QLatin1String("token")) || lower.contains(QLatin1String("passwd"));
}

QVariantMap redact(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), isSecretKey(it.key()) ? QVariant(redactedMark()) : redactValue(it.value()));
    return out;
}

namespace {

QJsonValue redactJsonValue(const QJsonValue& value)
{
    if (value.isObject())
        return redact(value.toObject());
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            const QJsonValue item = array.at(i);
            if (item.isObject() || item.isArray())
                array.replace(i, redactJsonValue(item));
        }
        return array;
    }
    return value;
}

QByteArray cut(QByteArray json, int maxBytes)
{
    if (maxBytes > 0 && json.size() > maxBytes) {
        const int total = json.size();
        json.truncate(maxBytes);
        json += "...(" + QByteArray::number(total) + " bytes)";
    }
    return json;
}

} // namespace

QJsonObject redact(const QJsonObject& object)
{
    // Only the secret and nested values are touched; the rest stays shared with the original.
    QJsonObject out = object;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (isSecretKey(it.key()))
            it.value() = redactedMark();
        else if (it.value().isObject() || it.value().isArray())
            it.value() = redactJsonValue(it.value());
    }
    return out;
}

bool hasSecret(const QJsonObject& object)
{
    std::function<bool(const QJsonValue&)> nested = [&](const QJsonValue& value) {
        if (value.isObject())
            return hasSecret(value.toObject());
        if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                if (nested(item))
                    return true;
            }
        }
        return false;
    };
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretKey(it.key()) || nested(it.value()))
            return true;
    }
    return false;
}

QByteArray redactedJson(const QJsonObject& object, const QByteArray& json, int maxBytes)
{
    return hasSecret(object) ? redactedJson(object, maxBytes) : cut(json, maxBytes);
}

QByteArray redactedJson(const QVariantMap& map, int maxBytes)
{
    return cut(QJsonDocument::fromVariant(redact(map)).toJson(QJsonDocument::Compact), maxBytes);
}

QByteArray redactedJson(const QJsonObject& object, int maxBytes)
{
    return cut(QJsonDocument(redact(object)).toJson(QJsonDocument::Compact), maxBytes);
}

QString logPath()
{
    QMutexLocker locker(&g_pathMutex);
    if (g_path.isEmpty()) {
        // Before the settings are loaded there is no data folder: trace nothing rather than guess one.
        const QString folder = CWQSettingsGlobal::instance()->getAppPath();
        if (folder.isEmpty())
            return QString();
        g_path = folder + QStringLiteral("/ptcl.log");
    }
    return g_path;
}

void setLogPath(const QString& path)
{
    QMutexLocker locker(&g_pathMutex);
    g_path = path;
}

void writeEntry(const QString& line)
{
    static QMutex writeMutex;
    const QString path = logPath();
    if (path.isEmpty())
        return;
    QMutexLocker locker(&writeMutex);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << '\n' << line << '\n';
}

} // namespace CWQPtclLog
