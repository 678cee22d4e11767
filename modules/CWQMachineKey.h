#pragma once

#include <QByteArray>
#include <QString>

// The machine-bound material of the account database key and of the remembered-password cipher.
namespace CWQMachineKey {

// The identifier of this machine that the keys are made from. On Linux it is the system's
// machine id (/etc/machine-id, else /var/lib/dbus/machine-id), which stays the same across
// restarts, unlike network addresses (virtual and randomised adapters) or disk serials that
// only root can read; elsewhere, or when neither file holds one, the device identifier.
QString machineId();
// The machine-id text read from a file: its first line, trimmed; empty when unusable.
QString readMachineIdFile(const QString& path);

// passes digests in a row, each over the previous one's output: SHA-1 in the odd passes,
// MD5 in the even ones (an even count ends with a 16-byte MD5 digest).
QByteArray iteratedDigest(const QByteArray& bytes, int passes);

} // namespace CWQMachineKey
