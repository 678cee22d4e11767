#pragma once

#include "core/CWQSeam.h"

#include <QString>

// Tells the user that no program took a file they asked to open, or that it is a program and
// was not opened, and offers its folder; and that nothing showed a folder they asked for,
// giving its path. The shell installs its message box at start-up; the fallback only logs.
class CWQUnopenedFileNotice : public CWQSeam<CWQUnopenedFileNotice> {
public:
    virtual ~CWQUnopenedFileNotice() = default;

    // Runs on the GUI thread, possibly a little after the request to open the file.
    virtual void noProgramFor(const QString& path);
    // Likewise, for a file that is a program and so is not opened at all.
    virtual void programNotOpened(const QString& path);
    // Likewise; `folder` is the folder that no file manager showed.
    virtual void noFileManagerFor(const QString& folder);
};

template <> CWQSeamSlot CWQSeam<CWQUnopenedFileNotice>::s_slot;
