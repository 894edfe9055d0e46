#pragma once

#include "Host/Public/GameAddress.h"

// What the client asks of the game itself.
class SA
{
public:
    // The game's front-end menu is active.
    static bool IsMenuOpen();

    // The game is being played (not in its menus or loading).
    static bool IsPlaying();

    // The game's main window, as RenderWare's platform record holds it; 0
    // before the game has created it.
    static GameAddress MainWindow();
};
