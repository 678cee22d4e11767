#pragma once

#include <QString>

// The resource module's size rule for an upload (1 <= size < 104857600 bytes) and the text
// that tells the user why a file is refused.
namespace CWQUploadRule {
// Empty when the file may be uploaded, else the translated reason.
QString refusal(qint64 size);
} // namespace CWQUploadRule
