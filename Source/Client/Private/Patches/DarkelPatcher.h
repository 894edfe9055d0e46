#pragma once

#include "Shared/Public/Singleton.h"

// Makes the game count kills in the larger kill registry (MyCDarkel): its
// code names the registry's table and loops over its rows, and its count of
// one player's kills over all models sums the registry's column.
class DarkelPatcher
{
    friend class Singleton<DarkelPatcher>;

public:
    void ApplyPatches();

private:
    DarkelPatcher() = default;
    void Initialize() {}
    void Terminate() {}
};
