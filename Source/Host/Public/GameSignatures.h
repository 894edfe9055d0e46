#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

#include <cstdint>

// Signatures of the game and samp.dll functions the client calls or hooks.
namespace game::signatures
{
    // int WinMain(HINSTANCE, HINSTANCE, char* commandLine, int show), stdcall
    using WinMain = host::Stdcall<int(GameAddress, GameAddress, GameAddress, int)>;
    // The once-per-frame routine.
    using FrameRoutine = host::Cdecl<void()>;
}

namespace samp::signatures
{
    // LRESULT WindowProcedure(HWND, UINT, WPARAM, LPARAM), stdcall
    using WindowProcedure = host::Stdcall<std::int32_t(GameAddress, std::uint32_t, std::uint32_t, std::int32_t)>;
    // CCmdWindow: process the entered text (command or chat line), ANSI.
    using ProcessCommandInput = host::Thiscall<void(GameAddress, GameAddress)>;
}
