#pragma once

#include "Host/Public/GameFunction.h"
#include "Host/Public/Modules.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace host
{
    // An exported function of a system DLL, by module and export name, with
    // its signature.
    template <typename S>
    struct SystemFunction
    {
        using Sig = S;

        std::u16string_view module;
        std::string_view name;

        // Where the loaded module has it (GetModuleHandleW, GetProcAddress);
        // nothing when the module or the export is missing.
        std::optional<GameFunction<Sig>> Resolve() const
        {
            const GameAddress base = modules::GetHandle(module);
            const GameAddress address = base == 0 ? 0 : modules::GetProcedure(base, name);
            if (address == 0)
            {
                return std::nullopt;
            }
            return GameFunction<Sig>{address};
        }
    };
}

// The Windows functions whose code the game and SA:MP call and the client
// hooks or stands in for.
namespace winapi
{
    // LPSTR GetCommandLineA(void)
    using GetCommandLineA = host::Stdcall<GameAddress()>;
    // HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
    // DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
    // HINSTANCE instance, LPVOID parameter)
    using CreateWindowExA =
        host::Stdcall<GameAddress(std::uint32_t, GameAddress, GameAddress, std::uint32_t, std::int32_t, std::int32_t,
                                  std::int32_t, std::int32_t, GameAddress, GameAddress, GameAddress, GameAddress)>;

    inline constexpr host::SystemFunction<GetCommandLineA> kGetCommandLineA{u"kernel32.dll", "GetCommandLineA"};
    inline constexpr host::SystemFunction<CreateWindowExA> kCreateWindowExA{u"user32.dll", "CreateWindowExA"};
}
