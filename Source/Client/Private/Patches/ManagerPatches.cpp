/*
 * Makes the patches manager's own edits to the game and to samp.dll. It clears the model info
 * pointer table and routes one call of the vehicle model info constructor through a wrapper that
 * zeroes a byte range first. It stops SA:MP's idle routine and its use of the audio archive,
 * raises ECX to at least 1 at one game site, loads a fixed EAX value at another, and writes bytes
 * for two SA:MP builds. manager_patches::Apply runs these steps in sequence, and the only state
 * they keep is the static register hook.
 */
#include "Client/Private/Patches/ManagerPatches.h"

#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/PatchSites.h"
#include "Shared/Public/MemoryPatch.h"
#include "Shared/Public/RegisterHook.h"

#include <array>
#include <vector>

namespace
{
    namespace game_sites = game::patch_sites;
    namespace samp_sites = samp::patch_sites;

    constexpr std::uint8_t kReturn = 0xC3;
    constexpr std::uint8_t kShortJump = 0xEB;
    // The length of the call that is filled with NOPs at kAudioCall, so that none of its bytes are
    // left to run.
    constexpr std::uint32_t kCallLength = 5;
    // mov eax, 900h
    constexpr std::array<std::uint8_t, 5> kLoadEax900 = {0xB8, 0x00, 0x09, 0x00, 0x00};
    constexpr std::array<std::uint8_t, 4> kBuild1Bytes = {0x15, 0xFF, 0x51, 0x50};

    // The byte range is zeroed before the shared base constructor runs. The constructor's return
    // value goes back to the game's caller unchanged.
    GameAddress VehicleModelInfoBase(GameAddress info)
    {
        const std::vector<std::uint8_t> zeros(manager_patches::kVehicleModelClearedLength, 0);
        host::memory::WriteBytes(info + manager_patches::kVehicleModelClearedOffset, zeros.data(), zeros.size());
        return game::functions::kModelInfoBaseConstructor.Call(info);
    }

    // The game calls this as a thiscall in place of the base constructor, with the object in
    // `info`. The client's work runs inside host::boundary::Enter.
    GameAddress VLM_THISCALL VehicleModelInfoBaseEntry(GameAddress info)
    {
        return host::boundary::Enter([&] { return VehicleModelInfoBase(info); });
    }

    // Every slot is zeroed: count × sizeof(GameAddress) bytes from the table's start.
    void ClearModelTable()
    {
        const host::GameArray<GameAddress>& table = game::data::kModelInfoPointers;
        const std::vector<std::uint8_t> zeros(table.count * sizeof(GameAddress), 0);
        patch::WriteBytes(table.address, zeros);
    }

    // Each run's offsets are given per build. PerBuildValue picks the running build's offset,
    // which is added to samp.dll's base before that many bytes are filled with NOPs.
    void NopRuns(std::span<const samp_sites::NopRun> runs)
    {
        const GameAddress base = SAMP::ModuleBase();
        for (const samp_sites::NopRun& run : runs)
        {
            patch::FillWithNop(base + SAMP::PerBuildValue(run.offsets), run.length);
        }
    }

    // ECX 0 at this point of the game's code means 1.
    void InstallEcxAtLeastOne()
    {
        // The hook is static, so a second call finds it installed and returns. Without that check
        // the hook would be set up and installed at the same site twice.
        static RegisterHook hook;
        if (hook.IsInstalled())
        {
            return;
        }
        hook.SetHandler([](host::hooks::Registers& registers) {
            if (registers.ecx == 0)
            {
                registers.ecx = 1;
            }
        });
        hook.Install(game_sites::kEcxAtLeastOne);
    }

    void WriteBuildBytes()
    {
        const GameAddress base = SAMP::ModuleBase();
        // Only builds 0 and 1 get a write here; any other build index gets none and is not an
        // error.
        switch (SAMP::BuildIndex())
        {
        case 0:
            patch::WriteByte(base + samp_sites::kBuild0Byte, samp_sites::kBuild0ByteValue);
            break;
        case 1:
            patch::WriteBytes(base + samp_sites::kBuild1Bytes, kBuild1Bytes);
            break;
        default:
            break;
        }
    }
}

// Five steps in order: a short jump byte at the build's place, SA:MP's archive runs filled with
// NOPs, a return over the first byte of each game audio routine, the game's audio call filled with
// NOPs, then SA:MP's call runs filled with NOPs.
void manager_patches::DisableAudioArchive(const samp::Global<std::uint8_t>& place)
{
    const GameAddress address = SAMP::Resolve(place).address;
    patch::WriteByte(address, kShortJump);
    NopRuns(samp_sites::kAudioArchiveRuns);
    for (const GameAddress routine : game_sites::kAudioRoutines)
    {
        patch::WriteByte(routine, kReturn);
    }
    patch::FillWithNop(game_sites::kAudioCall, kCallLength);
    NopRuns(samp_sites::kAudioCallRuns);
}

// The model table is cleared before the constructor call is redirected. The SA:MP steps resolve
// their places for the running build through SAMP.
void manager_patches::Apply()
{
    ClearModelTable();
    patch::WriteCall(game::sites::kVehicleModelInfoBase, &VehicleModelInfoBaseEntry);
    patch::WriteByte(SAMP::Resolve(samp_sites::kIdleRoutine), kReturn);
    DisableAudioArchive(samp_sites::kAudioArchive);
    InstallEcxAtLeastOne();
    patch::WriteBytes(game_sites::kLoadEax, kLoadEax900);
    WriteBuildBytes();
}
