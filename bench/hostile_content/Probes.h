#pragma once

#include <QByteArray>

#include <functional>

// What the rows of the hostile-content benchmark read about the process, and the wait they run.

// A number of a /proc/self file's field (the fields of "status" in kB, of "io" in bytes); 0
// when the field is missing.
qint64 procField(const char* file, const QByteArray& field);
long peakKilobytes();
// The peak so far set back to what is in use now (Linux), so each case reads its own peak.
void resetPeak();
// Runs the events until done says so or limitMs passes; false on the limit. Looks every 10 ms
// and sleeps in between, so the process's time is the page's and the gates'.
bool runUntil(const std::function<bool()>& done, int limitMs);
