/*
 * Keeps at most one simulated vehicle, identified only by its address in vehicle_. Apply creates
 * the vehicle on first use, with a default matrix, position, speed and health, then writes only
 * the fields the change carries. Remove makes the player ped leave the vehicle and then forgets
 * it. Install only forgets the address, without involving the ped.
 */
#include "Host/Sim/World/FakeVehicle.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/FakeEntity.h"
#include "Host/Sim/World/FakePlayerPed.h"
#include "Host/Sim/World/GameMemory.h"

namespace host::sim
{
    namespace
    {
        // The game's vehicle object, large enough for every field read.
        constexpr std::size_t kVehicleSize = 0x5A0;
    }

    FakeVehicle& FakeVehicle::Instance()
    {
        static FakeVehicle vehicle;
        return vehicle;
    }

    void FakeVehicle::Install()
    {
        // Only clears the address; nothing else happens to a vehicle that existed.
        vehicle_ = 0;
    }

    void FakeVehicle::Create()
    {
        // Each call allocates a new object and replaces the stored address.
        vehicle_ = AllocateObject(kVehicleSize);
        entity::SetMatrix(vehicle_, entity::CreateMatrix());
        entity::SetPosition(vehicle_, kDefaultPosition);
        game::members::kPhysicalMoveSpeed.Write(vehicle_, kDefaultSpeed);
        game::members::kVehicleHealth.Write(vehicle_, kDefaultHealth);
    }

    void FakeVehicle::Apply(const VehicleChange& change)
    {
        namespace members = game::members;
        if (vehicle_ == 0)
        {
            // Defaults are written before the change, so fields the change lacks keep their
            // default values.
            Create();
        }
        if (change.position)
        {
            entity::SetPosition(vehicle_, *change.position);
        }
        if (change.engineOn)
        {
            // Read-modify-write changes only the engine bit and keeps the other flag bits.
            const std::uint32_t flags = members::kVehicleFlags.Read(vehicle_);
            members::kVehicleFlags.Write(vehicle_, *change.engineOn ? flags | members::kVehicleEngineOnBit
                                                                    : flags & ~members::kVehicleEngineOnBit);
        }
        if (change.speed)
        {
            members::kPhysicalMoveSpeed.Write(vehicle_, *change.speed);
        }
        if (change.health)
        {
            members::kVehicleHealth.Write(vehicle_, *change.health);
        }
    }

    void FakeVehicle::Remove()
    {
        if (vehicle_ != 0)
        {
            // The ped leaves while the address is still known; afterwards the address is only
            // cleared.
            FakePlayerPed::Instance().LeaveVehicle(vehicle_);
        }
        vehicle_ = 0;
    }
}
