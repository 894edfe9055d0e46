#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

// Makes the game use the larger handling table (MyHandlingDataManager)
// everywhere it reaches for handling data: answers the game's drive-type
// questions from the table, and rewrites the game's code so that its
// handling reads, its handling file reader and its lookups by name go to the
// table.
class HandlingPatcher
{
    friend class Singleton<HandlingPatcher>;

public:
    // Before the game reads its handling file: keeps the table's address
    // where the stubs read it, rewrites the game's code, redirects the
    // game's handling functions to the client's, and places the stubs.
    void ApplyPatches();

    // Where the stubs read the table's address; 0 before ApplyPatches.
    GameAddress TableSlot() const noexcept
    {
        return tableSlot_;
    }

private:
    using DriveTypeHook = FunctionHook<decltype(game::functions::kHasFrontWheelDrive)::Sig>;

    HandlingPatcher() = default;
    void Initialize();
    void Terminate();

    DriveTypeHook frontWheelsHook_;
    DriveTypeHook rearWheelsHook_;
    GameAddress tableSlot_ = 0;
};
