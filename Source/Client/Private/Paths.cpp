#include "Client/Private/Paths.h"

#include "Host/Public/KnownFolders.h"
#include "Host/Public/Modules.h"

std::filesystem::path Paths::GetAppDataDirectory()
{
    return host::folders::LocalAppData() / "Velmora" / "gtasa";
}

std::filesystem::path Paths::GetDocumentsDirectory()
{
    return host::folders::Documents();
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
