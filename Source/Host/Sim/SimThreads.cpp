/*
 * Names the current thread and starts detached threads for the simulated process. Naming records a
 * trace event only when the process configuration says SetThreadDescription exists. Start runs the
 * body through the boundary on a new std::thread. Simulated faults that escape the body go to the
 * process's unhandled-exception path.
 */
#include "Host/Public/Threads.h"

#include "Host/Public/Boundary.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Faults.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

#include <system_error>
#include <thread>

bool host::threads::NameCurrentThread(std::u16string_view name)
{
    // When the configured system lacks SetThreadDescription, nothing is recorded and false is
    // returned.
    if (!sim::Process::Current().Config().hasSetThreadDescription)
    {
        return false;
    }
    sim::trace::Record({{"type", "thread_named"}, {"name", sim::ToUtf8(name)}});
    return true;
}

bool host::threads::Start(std::function<void()> body)
{
    try
    {
        // The thread is detached and never joined; the lambda owns the moved body for the thread's
        // whole life.
        std::thread([body = std::move(body)] {
            // A fault passes the boundary; nothing else on this thread stands
            // over it, so the unhandled-exception filter decides, as on Windows.
            try
            {
                boundary::Enter(body);
            }
            catch (const sim::StructuredException& exception)
            {
                sim::Unhandled(exception.Pointers());
            }
            catch (const sim::AccessViolation& violation)
            {
                sim::Unhandled(sim::FromAccessViolation(violation));
            }
        }).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}
