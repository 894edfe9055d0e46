#include "Host/Public/BrowserEngine.h"

#include "Host/DevTools/DevToolsEngine.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

// The simulated process runs the real engine: the sub-process program in the
// engine folder is our Linux uihost (under the name the client gives it), the
// engine program the Chromium the system has.
namespace
{
    namespace fs = std::filesystem;

    constexpr std::uint32_t kErrorModNotFound = 126;
    constexpr const char* kDefaultEngineProgram = "/usr/bin/chromium";
    constexpr const char* kSubprocessFile = "uihost.exe";

    // The process's current directory, kept apart from the host program's
    // own working directory (which the simulated game's files are opened
    // from).
    struct CurrentDirectoryState
    {
        std::mutex mutex;
        fs::path path;
        bool set = false;
    };

    CurrentDirectoryState& DirectoryState()
    {
        static CurrentDirectoryState state;
        return state;
    }

    fs::path EngineProgram()
    {
        const char* chosen = std::getenv("VELMORA_ENGINE_PROGRAM");
        return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(kDefaultEngineProgram);
    }
}

std::filesystem::path host::browser::CurrentDirectory()
{
    CurrentDirectoryState& state = DirectoryState();
    std::lock_guard lock(state.mutex);
    if (!state.set)
    {
        std::error_code error;
        state.path = fs::current_path(error);
        state.set = true;
    }
    return state.path;
}

bool host::browser::ChangeCurrentDirectory(const std::filesystem::path& folder)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(folder, error);
    if (error || !fs::is_directory(absolute, error))
    {
        return false;
    }
    CurrentDirectoryState& state = DirectoryState();
    std::lock_guard lock(state.mutex);
    state.path = absolute;
    state.set = true;
    return true;
}

bool host::browser::AddDllDirectory(const std::filesystem::path& folder)
{
    std::error_code error;
    return folder.is_absolute() && fs::is_directory(folder, error);
}

std::uint32_t host::browser::LoadEngine()
{
    std::error_code error;
    const fs::path program = EngineProgram();
    if (!fs::is_regular_file(CurrentDirectory() / kSubprocessFile, error) || !fs::exists(program, error))
    {
        return kErrorModNotFound;
    }
    devtools::TheEngine().SetEngineProgram(program);
    return 0;
}
