#include "Host/Public/Clock.h"

#include <ctime>

std::chrono::microseconds host::clock::LocalTimeOfDay()
{
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const auto wholeSeconds = time_point_cast<seconds>(now);
    const std::time_t stamp = system_clock::to_time_t(time_point_cast<system_clock::duration>(wholeSeconds));

    // The C runtime converts with the system's current time-zone settings.
    std::tm local{};
    localtime_s(&local, &stamp);
    return hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec) + (now - wholeSeconds);
}
