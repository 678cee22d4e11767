/*
 * Reads and writes single keys of an INI file, opening a new QSettings object for each call.
 */
#include "shell/CWQShellSettings.h"

#include "core/CWQSettingsGlobal.h"

#include <QSettings>

namespace {

QString settingsFile()
{
    return CWQSettingsGlobal::instance()->getAppPath() + QStringLiteral("/settings.ini");
}

} // namespace

QVariant CWQShellSettings::value(const QString& key, const QVariant& defaultValue)
{
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

void CWQShellSettings::setValue(const QString& key, const QVariant& value)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // The write is flushed to the file when the local object is destroyed on return.
    settings.setValue(key, value);
}
