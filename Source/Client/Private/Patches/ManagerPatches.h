#pragma once

#include "Host/Public/PerBuild.h"

#include <cstdint>

// The patches manager's own changes to the game and SA:MP, which belong to no
// patcher. They need the recognised samp.dll.
namespace manager_patches
{
    // All of them, in order.
    void Apply();

    // SA:MP's use of its audio archive switched off, at the place `place`
    // names for the running build; a place the build lacks is fatal.
    void DisableAudioArchive(const samp::Global<std::uint8_t>& place);

    // What the vehicle model info constructor calls now: the bytes the game
    // leaves as they were, cleared, then the shared part of construction.
    constexpr std::uint32_t kVehicleModelClearedOffset = 0x230;
    constexpr std::uint32_t kVehicleModelClearedLength = 128;
}
