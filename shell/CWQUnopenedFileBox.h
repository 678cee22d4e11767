#pragma once

#include "core/CWQUnopenedFileNotice.h"

// The message boxes that tell the user no program took a file and offer to open the folder
// that holds it, or that a file is a program and was not opened, or that nothing showed a folder, with its
// path to select or copy. Each box, application-modal, deletes itself once answered.
class CWQUnopenedFileBox : public CWQUnopenedFileNotice {
public:
    void noProgramFor(const QString& path) override;
    void programNotOpened(const QString& path) override;
    void noFileManagerFor(const QString& folder) override;
};
