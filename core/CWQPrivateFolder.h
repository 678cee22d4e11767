#pragma once

#include <QString>

// Keeps the user's data private to the user: a data folder's tree is 0700 with its files 0600,
// and what the process creates later is born so.
namespace CWQPrivateFolder {

// Tightens the folder, every folder below it and every file in them; links are not followed.
void secure(const QString& folder);
// The file-creation mask of the process: no rights for group and others on what it creates.
void restrictNewFiles();

} // namespace CWQPrivateFolder
