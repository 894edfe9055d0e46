#include "Host/Public/Threads.h"

#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

bool host::threads::NameCurrentThread(std::u16string_view name)
{
    if (!sim::Process::Current().Config().hasSetThreadDescription)
    {
        return false;
    }
    sim::trace::Record({{"type", "thread_named"}, {"name", sim::ToUtf8(name)}});
    return true;
}
