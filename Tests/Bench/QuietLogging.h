#pragma once

#include "Host/Sim/World/Process.h"
#include "Support/LogCapture.h"

// The system's log during a benchmark: taken in by a capture, not echoed, so
// that what the system logs costs what it would and prints nothing.
class QuietLogging
{
public:
    QuietLogging()
    {
        host::sim::ProcessConfig config;
        config.echoConsole = false;
        host::sim::Process::Current().Configure(std::move(config), {});
    }

private:
    LogCapture log_;
};
