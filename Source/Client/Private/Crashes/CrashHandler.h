#pragma once

#include "Host/Public/Exceptions.h"

#include <string_view>

// Turns fatal conditions into a report in the log and a message box for the
// player, then ends the process with exit code 1.
class CrashHandler
{
public:
    // An unrecoverable error found by the system itself. `reason` is UTF-8.
    [[noreturn]] static void ManualCrash(std::string_view reason);

    // A structured exception nobody handled: logs its crash report, tells the
    // player and ends the process.
    [[noreturn]] static void ReportException(const host::seh::ExceptionPointers& pointers);
};
