/*
 * Gives the simulated process its local date and time. When the process's configuration holds a
 * start time, LocalNow treats its fields as UTC, moves them on by the process's virtual
 * milliseconds since its clock start, and converts them back with no time zone, so the scenario's
 * fields come out unchanged apart from the elapsed time. Otherwise it reads the host's real clock
 * in the system's zone. LocalTimeOfDay is built on LocalNow, so it follows the same source.
 */
#include "Host/Public/Clock.h"

#include "Host/Sim/World/Process.h"

#include <time.h>

namespace
{
    host::clock::LocalDateTime FromTm(const std::tm& time, int microsecond)
    {
        return host::clock::LocalDateTime{time.tm_year + 1900, time.tm_mon, time.tm_mday, time.tm_hour,
                                          time.tm_min,         time.tm_sec, microsecond};
    }
}

host::clock::LocalDateTime host::clock::LocalNow()
{
    using namespace std::chrono;
    const sim::Process& process = sim::Process::Current();
    if (const std::optional<std::tm>& start = process.Config().localTime)
    {
        // The scenario's clock: its start, moved on by the process's virtual time.
        std::tm base = *start;
        const std::time_t startSeconds = timegm(&base);
        // For example, 2500 ms of virtual time after the clock start adds 2 whole seconds and
        // reports 500 ms as 500000 microseconds.
        const std::uint32_t elapsedMs = process.NowMs() - sim::Process::kClockStartMs;
        const std::time_t seconds = startSeconds + static_cast<std::time_t>(elapsedMs / 1000);
        std::tm local{};
        gmtime_r(&seconds, &local);
        return FromTm(local, static_cast<int>(elapsedMs % 1000) * 1000);
    }

    const auto now = time_point_cast<microseconds>(system_clock::now());
    const auto wholeSeconds = time_point_cast<std::chrono::seconds>(now);
    const std::time_t seconds = system_clock::to_time_t(time_point_cast<system_clock::duration>(wholeSeconds));
    // glibc reads the IANA zone of the system (or TZ) for the conversion.
    std::tm local{};
    localtime_r(&seconds, &local);
    return FromTm(local, static_cast<int>((now - wholeSeconds).count()));
}

std::chrono::microseconds host::clock::LocalTimeOfDay()
{
    using namespace std::chrono;
    const LocalDateTime now = LocalNow();
    return hours(now.hour) + minutes(now.minute) + seconds(now.second) + microseconds(now.microsecond);
}
