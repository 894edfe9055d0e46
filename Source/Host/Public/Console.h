#pragma once

#include <string_view>

namespace host::console
{
    // Gives the process a console for the log: attaches to the parent's console
    // or creates a hidden one with colour sequences enabled, routes standard
    // output and standard error into it and starts the thread that shows and
    // hides it on Control+Shift+D.
    void Setup();

    // Prints one log line (already coloured for the console) on standard
    // output. `level` is the logger's level and `message` the bare message, for
    // hosts that keep a record of the lines.
    void WriteLogLine(int level, std::string_view message, std::string_view consoleLine);
}
