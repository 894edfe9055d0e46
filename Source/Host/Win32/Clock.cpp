/*
 * Reads the system clock at microsecond precision and splits it into local calendar fields. The
 * sub-second part is kept apart because the C conversion handles whole seconds only, and
 * LocalTimeOfDay builds on LocalNow.
 */
#include "Host/Public/Clock.h"

#include <ctime>

host::clock::LocalDateTime host::clock::LocalNow()
{
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    // Truncating to whole seconds splits the time: 12.345678 s becomes 12 s for the conversion and
    // 345678 µs for the last field.
    const auto wholeSeconds = time_point_cast<seconds>(now);
    const std::time_t stamp = system_clock::to_time_t(time_point_cast<system_clock::duration>(wholeSeconds));

    // The C runtime converts with the system's current time-zone settings.
    std::tm local{};
    localtime_s(&local, &stamp);
    // tm_year counts from 1900; tm_mon is passed on as it is, zero-based (0 is January).
    return LocalDateTime{local.tm_year + 1900,
                         local.tm_mon,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int>((now - wholeSeconds).count())};
}

std::chrono::microseconds host::clock::LocalTimeOfDay()
{
    using namespace std::chrono;
    const LocalDateTime now = LocalNow();
    return hours(now.hour) + minutes(now.minute) + seconds(now.second) + microseconds(now.microsecond);
}
