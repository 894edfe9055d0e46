// Steps of the process as a whole: unloading the system, real time, the clock.
#include "Host/Public/System.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/Process.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

namespace host::sim
{
    namespace
    {
        // Longer waits are taken for typing errors.
        constexpr std::int64_t kLongestWaitMs = 600'000;

        // "unload": false passes the check and does nothing, so only true detaches.
        void RunUnload(const bool& unload, const StepContext&)
        {
            if (unload)
            {
                Process::Current().DetachForUnload();
            }
        }

        // Whole bounds the wait to 0..600000 ms inclusive; 0 is accepted and sleeps for no time.
        std::chrono::milliseconds WaitTime(const nlohmann::json& value, std::string_view step)
        {
            return std::chrono::milliseconds(step_values::Whole(
                value, 0, kLongestWaitMs, step, fmt::format("milliseconds from 0 to {}", kLongestWaitMs)));
        }

        void RunWait(const std::chrono::milliseconds& time, const StepContext&)
        {
            // Blocks the calling thread for wall-clock time; the following step starts only after
            // the wait ends.
            std::this_thread::sleep_for(time);
        }

        // The bool is ignored: step_values::OnlyTrue lets only true through, so the step exists
        // just to record the clock.
        void RunClock(const bool&, const StepContext&)
        {
            trace::Record({{"type", "clock"}, {"ms", system::TimeGetTime()}});
        }
    }

    // Only "wait_ms" has an empty list of trace types, since RunWait records nothing.
    std::vector<StepRow> ProcessStepRows()
    {
        return {
            MakeStepRow("unload", &step_values::Flag, &RunUnload,
                        {{"true|false"},
                         "with true, the DLL is unloaded dynamically (detach with a null reserved argument)",
                         {"unload"}}),
            MakeStepRow("wait_ms", &WaitTime, &RunWait,
                        {{"N"},
                         "the game thread waits N milliseconds of real time, for the parts of the system that run "
                         "in real time on their own threads; the virtual clock does not move",
                         {}}),
            MakeStepRow("clock", &step_values::OnlyTrue, &RunClock,
                        {{"true"}, "records the virtual time, what `timeGetTime` returns now", {"clock"}}),
        };
    }
}
