/*
 * Points the engine program variable at a generated shell script while the object lives: the
 * script sleeps the given seconds, then execs the program set before, or a default path, with all
 * its arguments. The destructor restores the old value or unsets the variable.
 */
#include "Support/SlowEngine.h"

#include <cstdlib>
#include <fstream>

namespace
{
    constexpr const char* kProgramVariable = "VELMORA_ENGINE_PROGRAM";
    constexpr const char* kDefaultEngine = "/usr/bin/chromium";
}

SlowEngine::SlowEngine(int seconds)
{
    const char* previous = std::getenv(kProgramVariable);
    hadProgram_ = previous != nullptr;
    // The old value is saved before setenv overwrites it.
    previousProgram_ = hadProgram_ ? previous : "";
    const std::filesystem::path script = dir_.Path() / "slow-engine";
    std::ofstream(script) << "#!/bin/sh\nsleep " << seconds << "\nexec '"
                          << (hadProgram_ ? previousProgram_ : std::string(kDefaultEngine)) << "' \"$@\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv(kProgramVariable, script.c_str(), 1);
}

SlowEngine::~SlowEngine()
{
    if (hadProgram_)
    {
        setenv(kProgramVariable, previousProgram_.c_str(), 1);
    }
    else
    {
        unsetenv(kProgramVariable);
    }
}
