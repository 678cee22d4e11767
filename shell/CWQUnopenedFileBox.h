#pragma once

#include "core/CWQUnopenedFileNotice.h"

// The message box that tells the user no program took a file and offers to open the folder
// that holds it. The box, application-modal, deletes itself once answered.
class CWQUnopenedFileBox : public CWQUnopenedFileNotice {
public:
    void noProgramFor(const QString& path) override;
};
