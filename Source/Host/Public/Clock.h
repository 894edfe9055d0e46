#pragma once

#include <chrono>

namespace host::clock
{
    // The current local wall-clock time of day in the system's time zone,
    // truncated to microseconds.
    std::chrono::microseconds LocalTimeOfDay();
}
