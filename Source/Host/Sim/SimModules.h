#pragma once

#include "Host/Public/GameAddress.h"

#include <filesystem>
#include <functional>
#include <string>

namespace host::sim
{
    // Adds a module to the simulated process's module list.
    void AddModule(std::u16string name, GameAddress base, std::uint32_t size, std::filesystem::path file);

    // Names an exported function of a module for GetProcAddress.
    void AddExport(GameAddress module, std::string name, GameAddress address);

    // What LoadLibraryW does for a name the process has not loaded yet: returns
    // the new module's base, or 0 when there is no such module.
    void SetModuleLoader(std::function<GameAddress(std::u16string_view name)> loader);
}
