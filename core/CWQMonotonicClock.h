#pragma once

#include <QtGlobal>

#include <chrono>

// Milliseconds on a clock that only runs forward at the pace of real time, whatever is done to
// the wall clock (a user, NTP or a resumed laptop stepping it): what ages, silences and paces
// are measured by. Its zero is arbitrary; only differences mean anything. The wall clock is
// for what is shown or sent.
namespace CWQMonotonicClock {

inline qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace CWQMonotonicClock
