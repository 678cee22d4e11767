#pragma once

#include <QLoggingCategory>

// The contacts subsystem's log category, "vokara.contacts".
Q_DECLARE_LOGGING_CATEGORY(vkContacts)
