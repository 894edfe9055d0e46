#pragma once

#include <string>

namespace host::sim
{
    // kernel32.dll of the simulated process, with the exports the system asks
    // for: GetCommandLineA returns the launcher's command line in ANSI.
    void InstallKernel32(const std::u16string& commandLine);
}
