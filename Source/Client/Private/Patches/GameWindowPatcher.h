#pragma once

#include "Shared/Public/Singleton.h"

// Has the game create its main window through the client, which sets up its
// GameWindow on the new window before the game goes on.
class GameWindowPatcher
{
    friend class Singleton<GameWindowPatcher>;

public:
    void ApplyPatches();

private:
    GameWindowPatcher() = default;
    void Initialize() {}
    void Terminate() {}
};
