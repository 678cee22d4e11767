#pragma once

#include <QString>
#include <QVariant>

// The few deployment values of the shell that the settings object does not hold, kept in
// "settings.ini" of the data folder beside its own keys: the sibling product's launcher and
// window title, and the public key that update installers must be signed for.
namespace CWQShellSettings {

QVariant value(const QString& key, const QVariant& defaultValue);
void setValue(const QString& key, const QVariant& value);

} // namespace CWQShellSettings
