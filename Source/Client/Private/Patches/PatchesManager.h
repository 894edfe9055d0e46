#pragma once

#include "Shared/Public/Singleton.h"

// Owns the changes the client makes to the game's code and data that belong
// to no one feature: it creates the patchers, in a fixed order, and has each
// write its changes while the game is still starting. Patches are never
// undone.
class PatchesManager
{
    friend class Singleton<PatchesManager>;

public:
    // Once, before the custom model definitions are loaded.
    void ApplyPatches();

private:
    PatchesManager() = default;
    void Initialize();
    void Terminate();
};
