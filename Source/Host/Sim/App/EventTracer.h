#pragma once

namespace host::sim
{
    // Subscribes to every event type and records each delivery in the trace.
    void StartEventTracer();
}
