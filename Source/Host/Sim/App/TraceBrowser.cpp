/*
 * Writes each script the page is asked to run to the trace as a js record, tagged with the page's
 * name.
 */
#include "Host/Sim/App/TraceBrowser.h"

#include "Host/Sim/Scenario/Trace.h"

void host::sim::TraceBrowser::ExecuteJavaScript(const std::string& code)
{
    trace::Record({{"type", "js"}, {"browser", name_}, {"code", code}});
}
