#pragma once

#include "Host/Public/GameAddress.h"

namespace host::sim
{
    // user32.dll of the simulated process, with the exports the game calls:
    // CreateWindowExA hands out window handles (the first is
    // kFirstWindowHandle) and brings each new window to the foreground.
    // Installing it twice does nothing more.
    void InstallUser32();

    constexpr GameAddress kFirstWindowHandle = 0x000B0010;
}
