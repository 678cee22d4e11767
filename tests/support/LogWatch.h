#pragma once

#include "support/VkTest.h"

#include <QString>
#include <QStringList>

// Collects the log lines of every thread while it lives (they still reach the previous
// handler), so a test can wait for a line the program writes anyway instead of sleeping
// past the moment it expects.
class LogWatch {
public:
    LogWatch();
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // How many lines seen so far contain every one of the parts.
    int count(const QStringList& parts) const;
    // Waits (processing events) until a line with every one of the parts has been seen.
    bool waitFor(const QStringList& parts, int timeoutMs = VkTest::kWaitLimitMs) const;
};
