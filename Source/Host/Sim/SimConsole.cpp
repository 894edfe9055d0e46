#include "Host/Public/Console.h"

#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"

#include <array>
#include <cstdio>

void host::console::Setup()
{
    // The simulated process shares the terminal it was started from: standard
    // output already is its console and understands the colour sequences, and
    // there is no console window to show or hide. Line buffering keeps the log
    // readable when the output is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void host::console::WriteLogLine(int level, std::string_view message, std::string_view consoleLine)
{
    static constexpr std::array<const char*, 6> kLevelNames = {"Trace", "Debug", "Info", "Warning", "Error",
                                                                "Critical"};
    const char* name = level >= 0 && level < static_cast<int>(kLevelNames.size()) ? kLevelNames[level] : "?";
    // The record is only built when a trace takes it: every log line passes here.
    if (host::sim::trace::IsOpen())
    {
        host::sim::trace::Record({{"type", "log"}, {"level", name}, {"text", message}});
    }
    if (host::sim::Process::Current().Config().echoConsole)
    {
        std::fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
        std::fputc('\n', stdout);
    }
}
