#include "Host/Public/Clock.h"

#include <time.h>

std::chrono::microseconds host::clock::LocalTimeOfDay()
{
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(
        time_point_cast<std::chrono::seconds>(now)));
    const microseconds fraction = now - time_point_cast<std::chrono::seconds>(now);

    // glibc reads the IANA zone of the system (or TZ) for the conversion.
    std::tm local{};
    localtime_r(&seconds, &local);
    return hours(local.tm_hour) + minutes(local.tm_min) + std::chrono::seconds(local.tm_sec) + fraction;
}
