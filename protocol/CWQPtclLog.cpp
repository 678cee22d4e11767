#include "protocol/CWQPtclLog.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQJsonWriter.h"

#include <QFile>
#include <QMutex>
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
    // Compared without case and without copying the key: every key of every body passes here.
    static const QLatin1String exact[] = {
        QLatin1String("sessionid"),
        QLatin1String("sessionkey"),
        QLatin1String("checkcode"),
        QLatin1String("p12cert"),
        QLatin1String("cert"),
        QLatin1String("certificate"),
        QLatin1String("initseq"),
        QLatin1String("svalue"),
        QLatin1String("cipherkey"),
        QLatin1String("skey"),
        QLatin1String("secret"),
        QLatin1String("pwd"),
    };
    for (const QLatin1String& name : exact) {
        if (key.size() == name.size() && key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("token"), Qt::CaseInsensitive)
        || key.contains(QLatin1String("passwd"), Qt::CaseInsensitive);
}

QVariantMap redact(const QVariantMap& map)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), isSecretKey(it.key()) ? QVariant(redactedMark()) : redactValue(it.value()));
    return out;
}

namespace {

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

bool hasSecret(const QVariantMap& map)
{
    std::function<bool(const QVariant&)> nested = [&](const QVariant& value) {
        if (value.userType() == QMetaType::QVariantMap)
            return hasSecret(value.toMap());
        if (value.userType() == QMetaType::QVariantList) {
            for (const QVariant& item : value.toList()) {
                if (nested(item))
                    return true;
            }
        }
        return false;
    };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isSecretKey(it.key()) || nested(it.value()))
            return true;
    }
    return false;
}

QByteArray redactedJson(const QVariantMap& map, const QByteArray& json, int maxBytes)
{
    return hasSecret(map) ? redactedJson(map, maxBytes) : cut(json, maxBytes);
}

QByteArray redactedJson(const QVariantMap& map, int maxBytes)
{
    return cut(CWQJsonWriter::toJson(redact(map)), maxBytes);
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
