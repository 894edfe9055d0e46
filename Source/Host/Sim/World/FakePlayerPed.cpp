/*
 * Simulates the local player's ped: a ped object in game memory with its player data,
 * intelligence, matrix and swim task, plus the player's max sprint energy and max breath. Install
 * resets the state and registers three game functions (find player ped, get swim task, get stat
 * modifier) that answer from the fields here. Apply creates the ped on first use through Create,
 * then writes only what the step names. Remove forgets the ped without freeing memory, so the next
 * Apply builds a new one. FakeVehicle supplies the vehicle address when the ped is put in a
 * vehicle.
 */
#include "Host/Sim/World/FakePlayerPed.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeEntity.h"
#include "Host/Sim/World/FakeVehicle.h"
#include "Host/Sim/World/GameMemory.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // The game's objects, each large enough for every field read.
        constexpr std::size_t kPedSize = 0x79C;
        // Sizes of the ped's companion objects, each allocated separately and linked from the ped
        // or used as the swim task.
        constexpr std::size_t kPlayerDataSize = 0xAC;
        constexpr std::size_t kIntelligenceSize = 0x294;
        constexpr std::size_t kSwimTaskSize = 0x40;

        // The player's index, and the other name the game takes for it.
        constexpr std::int32_t kLocalPlayer = 0;
        // Both 0 and -1 pick the local player in the find-player-ped function below.
        constexpr std::int32_t kLocalPlayerToo = -1;
    }

    FakePlayerPed& FakePlayerPed::Instance()
    {
        static FakePlayerPed player;
        return player;
    }

    void FakePlayerPed::Install()
    {
        *this = FakePlayerPed();
        // Any other player index answers 0, as does either local index while there is no ped.
        DefineFunction(game::functions::kFindPlayerPed, [this](std::int32_t player) -> GameAddress {
            return player == kLocalPlayer || player == kLocalPlayerToo ? ped_ : 0;
        });
        // Throws for an intelligence other than this ped's (see SwimTask).
        DefineFunction(game::functions::kGetTaskSwim,
                       [this](GameAddress intelligence) { return SwimTask(intelligence); });
        DefineFunction(game::functions::kGetStatModifier, [this](std::int32_t stat) { return StatModifier(stat); });
    }

    void FakePlayerPed::Create()
    {
        namespace members = game::members;
        // All five objects are new on each Create; a ped made after Remove never shares the
        // earlier ones.
        ped_ = AllocateObject(kPedSize);
        playerData_ = AllocateObject(kPlayerDataSize);
        intelligence_ = AllocateObject(kIntelligenceSize);
        matrix_ = entity::CreateMatrix();
        swimTask_ = AllocateObject(kSwimTaskSize);
        // A new ped does not swim until a step names it.
        swimming_ = false;

        members::kPedPlayerData.Write(ped_, playerData_);
        members::kPedIntelligence.Write(ped_, intelligence_);
        entity::SetMatrix(ped_, matrix_);
        entity::SetPosition(ped_, kDefaultPosition);
        members::kPedHealth.Write(ped_, kDefaultHealth);
        members::kPedArmour.Write(ped_, kDefaultArmour);
        // Every weapon slot is empty and slot 0 is active, as the zeroed
        // object has them.
        members::kPlayerDataSprintEnergy.Write(playerData_, maxSprintEnergy_);
        // Uses the maxima already updated by Apply, so a new ped starts full at them.
        members::kPlayerDataBreath.Write(playerData_, maxBreath_);
    }

    void FakePlayerPed::Apply(const PedChange& change)
    {
        namespace members = game::members;
        // The stats first: a new ped starts full at the maxima this step names.
        maxSprintEnergy_ = change.maxSprintEnergy.value_or(maxSprintEnergy_);
        maxBreath_ = change.maxBreath.value_or(maxBreath_);
        // A ped created here first gets all defaults; the named fields below then overwrite them.
        if (ped_ == 0)
        {
            Create();
        }
        if (change.health)
        {
            members::kPedHealth.Write(ped_, *change.health);
        }
        if (change.armour)
        {
            members::kPedArmour.Write(ped_, *change.armour);
        }
        if (change.weapon)
        {
            SetWeapon(*change.weapon);
        }
        swimming_ = change.swimming.value_or(swimming_);
        if (change.sprintEnergy)
        {
            members::kPlayerDataSprintEnergy.Write(playerData_, *change.sprintEnergy);
        }
        if (change.breath)
        {
            members::kPlayerDataBreath.Write(playerData_, *change.breath);
        }
        if (change.matrix)
        {
            // False detaches the matrix by writing 0; true reattaches the same matrix object, so
            // its contents survive.
            entity::SetMatrix(ped_, *change.matrix ? matrix_ : 0);
        }
        if (change.position)
        {
            entity::SetPosition(ped_, *change.position);
        }
        if (change.inVehicle)
        {
            SetInVehicle(*change.inVehicle);
        }
    }

    void FakePlayerPed::SetWeapon(const WeaponChange& weapon) const
    {
        // Read-modify-write: fields the change leaves out keep the slot's current values.
        const auto member = game::members::kPedWeapons.At(weapon.slot);
        game::WeaponSlot slot = member.Read(ped_);
        slot.type = weapon.type.value_or(slot.type);
        slot.ammoInClip = weapon.clip.value_or(slot.ammoInClip);
        slot.totalAmmo = weapon.total.value_or(slot.totalAmmo);
        member.Write(ped_, slot);
        // The changed slot always becomes active, even if the step named no field other than the
        // slot.
        game::members::kPedActiveWeaponSlot.Write(ped_, static_cast<std::uint8_t>(weapon.slot));
    }

    void FakePlayerPed::SetInVehicle(bool inVehicle) const
    {
        namespace members = game::members;
        // Only the in-vehicle bit changes; the other flag bits are kept.
        const std::uint8_t flags = members::kPedVehicleFlags.Read(ped_);
        members::kPedVehicleFlags.Write(ped_, inVehicle ? flags | members::kPedInVehicleBit
                                                        : flags & ~members::kPedInVehicleBit);
        // Entering uses the single vehicle FakeVehicle currently holds; leaving clears the pointer
        // to 0.
        members::kPedVehicle.Write(ped_, inVehicle ? FakeVehicle::Instance().Vehicle() : 0);
    }

    void FakePlayerPed::Remove()
    {
        // Only the address is dropped; Ped() and the find-player-ped function answer 0 until Apply
        // creates a new one.
        ped_ = 0;
    }

    void FakePlayerPed::LeaveVehicle(GameAddress vehicle)
    {
        // Does nothing without a ped or when the ped sits in a different vehicle.
        if (ped_ != 0 && game::members::kPedVehicle.Read(ped_) == vehicle)
        {
            SetInVehicle(false);
        }
    }

    GameAddress FakePlayerPed::SwimTask(GameAddress intelligence) const
    {
        // Also throws after Remove, since ped_ is 0 then, even for the old intelligence address.
        if (ped_ == 0 || intelligence != intelligence_)
        {
            throw std::logic_error(
                fmt::format("the simulated game has no ped whose intelligence is at {:#010x}", intelligence));
        }
        // A non-swimming ped answers 0; the swim task object is only returned while swimming_ is
        // set.
        return swimming_ ? swimTask_ : 0;
    }

    float FakePlayerPed::StatModifier(std::int32_t stat) const
    {
        // Only stats 7 and 8 follow the steps; every other stat answers the neutral factor 1.
        switch (stat)
        {
        case game::data::kStatMaxSprintEnergy:
            return maxSprintEnergy_;
        case game::data::kStatMaxBreath:
            return maxBreath_;
        default:
            return kOtherStatModifier;
        }
    }
}
