#pragma once

#include "core/WQ.h"

#include <QString>
#include <QStringList>

// The few calls the shell's controller and start-up make into the module registry
// (CWQBuilder, the platforms and two modules), gathered in one place.
namespace CWQRegistryLink {

quint64 currentUPlatId();
bool mainWinShowed();
void setMainWinShowed(bool showed);
bool quitStatus();
void setQuitStatus(bool quitting);

bool platformExists(quint64 uPlatId);
WQ::WQUserStatus userStatus(quint64 uPlatId);
quint64 orgId(quint64 uPlatId);
void syncCountInc(quint64 uPlatId);
int syncCount(quint64 uPlatId);
// The conversation groups are synchronised and the contacts queried since sign-in.
bool localDataReady(quint64 uPlatId);

void setSelectedServer(quint64 uPlatId, bool onlyTryConnect);
void autoLoginOthers();
void removeAllPlat(bool forceQuitByServer);
// Resource module: empties the folder of decrypted files (when the module exists).
void clearDecDir();
// System-settings module: the update query with its request tag (when the module exists).
void queryUpdatePackage(const QString& reqTag);
// The log-upload flow of the registry, to the current account's own service.
void uploadLogFiles(const QStringList& files);
// Start-up: moves the remembered passwords to the private folder.
void migrateRememberedPasswords();

} // namespace CWQRegistryLink
