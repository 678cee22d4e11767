#include "notices/CWQNoticesSubsystem.h"

#include "notices/NoticesLog.h"

Q_LOGGING_CATEGORY(lcNotices, "vokara.notices")

void CWQNoticesSubsystem::install() { }
