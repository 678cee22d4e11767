#include "documents/tab/CWQDocumentsTabSubsystem.h"

#include "documents/tab/DocumentsTabLog.h"

Q_LOGGING_CATEGORY(lcDocumentsTab, "vokara.documentstab")

void CWQDocumentsTabSubsystem::install() { }
