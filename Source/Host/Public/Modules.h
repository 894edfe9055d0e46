#pragma once

#include "Host/Public/GameAddress.h"

#include <filesystem>
#include <string_view>

namespace host::modules
{
    // GetModuleHandleW: base of an already loaded module, 0 if there is none.
    GameAddress GetHandle(std::u16string_view name);

    // LoadLibraryW: base of the loaded module, 0 on failure.
    GameAddress Load(std::u16string_view name);

    // GetModuleFileNameW: full path of a module's file; 0 names the process image.
    std::filesystem::path FileName(GameAddress module);

    // GetModuleHandleExA with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS: the module
    // whose image contains `address`, 0 if none.
    GameAddress FromAddress(GameAddress address);

    // GetProcAddress: an exported function of a loaded module, 0 if missing.
    GameAddress GetProcedure(GameAddress module, std::string_view name);
}
