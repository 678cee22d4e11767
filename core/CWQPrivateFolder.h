#pragma once

#include <QString>

#include <QFileDevice>

// Keeps the program's own data private to the user: a data folder's tree is 0700 with its files
// 0600, given explicitly where the program makes them. The process keeps the user's file-creation
// mask, so what the user saves or downloads (and what programs started from here write) gets the
// user's usual mode.
namespace CWQPrivateFolder {

// Tightens the folder, every folder below it and every file in them; links are not followed.
void secure(const QString& folder);
// The folder (and any missing parents) made; the folder itself for the owner alone (0700).
bool makeFolder(const QString& folder);
// An empty file for the owner alone (0600) where none is yet, so that whoever writes it later
// (QSettings, SQLite) keeps that mode; an existing file is left as it is.
bool createFile(const QString& path);
// A file the program made for itself: read and write for the owner alone.
void makePrivate(const QString& path);
// The mode a new file gets under the user's file-creation mask (0644 under the usual 022).
QFileDevice::Permissions userFileMode();

} // namespace CWQPrivateFolder
