#include "Client/Private/Paths.h"

#include "Host/Public/KnownFolders.h"
#include "Host/Public/Modules.h"
#include "Shared/Public/Logger.h"

namespace
{
    // A folder the system could not give is logged and stays empty: paths
    // below it are then relative, to the game's folder (the process's current
    // folder).
    std::filesystem::path Found(const host::folders::Folder& folder)
    {
        if (!folder.Found())
        {
            LOG_ERROR("HRESULT Failed (0x{:08X}): {}", folder.result, folder.message);
        }
        return folder.path;
    }
}

std::filesystem::path Paths::GetAppDataDirectory()
{
    return Found(host::folders::LocalAppData()) / "Velmora" / "gtasa";
}

std::filesystem::path Paths::GetDocumentsDirectory()
{
    return Found(host::folders::Documents());
}

std::filesystem::path Paths::GetGameDirectory()
{
    return host::modules::FileName(0).parent_path();
}

std::filesystem::path Paths::GetDataDirectory()
{
    return GetGameDirectory() / "VELMORA" / "data";
}

std::filesystem::path Paths::GetAssetsDirectory()
{
    return GetGameDirectory() / "VELMORA" / "assets";
}

std::filesystem::path Paths::GetModelDefinitionsDirectory()
{
    return GetGameDirectory() / "VELMORA" / "models" / "definitions";
}
