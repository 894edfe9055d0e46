#pragma once

#include <chrono>

namespace host::clock
{
    // A moment of the local calendar.
    struct LocalDateTime
    {
        int year = 1970;
        // 0 = January ... 11 = December.
        int month = 0;
        // 1 to 31.
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;
    };

    // The current local date and time in the system's time zone.
    LocalDateTime LocalNow();

    // The current local wall-clock time of day in the system's time zone,
    // truncated to microseconds.
    std::chrono::microseconds LocalTimeOfDay();
}
