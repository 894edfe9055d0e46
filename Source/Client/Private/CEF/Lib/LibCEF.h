#pragma once

#include "Shared/Public/Singleton.h"

#include <filesystem>

// Finds the browser engine in its folder at start-up, before anything else of
// the browser engine runs: the folder becomes a DLL search folder and, while
// the engine is looked up, the current directory. A missing engine ends the
// process through the crash handler. The engine is never unloaded.
class LibCEF
{
    friend class Singleton<LibCEF>;

public:
    const std::filesystem::path& Folder() const noexcept
    {
        return folder_;
    }

private:
    LibCEF() = default;
    void Initialize();
    void Terminate() {}

    std::filesystem::path folder_;
};
