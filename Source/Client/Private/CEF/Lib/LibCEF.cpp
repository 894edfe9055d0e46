/*
 * Loads the browser engine library from its own folder. The folder is added to the DLL search
 * path, and it becomes the current directory only while the library loads. After a successful
 * load, the previous current directory is restored.
 */
#include "Client/Private/CEF/Lib/LibCEF.h"

#include "Client/Private/CEF/EngineFolder.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Host/Public/BrowserEngine.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

void LibCEF::Initialize()
{
    folder_ = EngineFolder();
    host::browser::AddDllDirectory(folder_);
    // This is saved so the current directory can be put back once the engine has loaded.
    const std::filesystem::path previous = host::browser::CurrentDirectory();
    host::browser::ChangeCurrentDirectory(folder_);

    LOG_INFO("Loading libcef.dll...");
    const std::uint32_t error = host::browser::LoadEngine();
    if (error != 0)
    {
        // The current directory stays the engine folder: the process ends.
        LOG_CRITICAL("Failed to load libcef.dll");
        LOG_CRITICAL("Error 0x{:08X}: {}", error, String(host::system::MessageText(error)));
        CrashHandler::ManualCrash("libcef.dll failed to load");
    }
    host::browser::ChangeCurrentDirectory(previous);
}
