#pragma once

#include "core/CWQUnopenedFileNotice.h"

// The message box that tells the user no program took a file and offers to open the folder
// that holds it. The box lives on the stack of noProgramFor, its one owner.
class CWQUnopenedFileBox : public CWQUnopenedFileNotice {
public:
    void noProgramFor(const QString& path) override;
};
