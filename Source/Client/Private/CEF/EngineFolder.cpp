/*
 * Builds the browser engine's folder from the folder that holds module 0's file.
 */
#include "Client/Private/CEF/EngineFolder.h"

#include "Host/Public/Modules.h"

std::filesystem::path EngineFolder()
{
    const std::filesystem::path gameFolder = host::modules::FileName(0).parent_path();
    return gameFolder / "VELMORA" / "bin" / "CEF";
}
