/*
 * Writes each custom vehicle's handling into an entry of the game's handling table and has the
 * game convert it. RegisterVehicleHandling takes the entry id for a definition's game name from
 * the table. WriteHandlingRecord then copies the definition's values field by field into that
 * entry's record through the game's member descriptors. Last, the entry is marked as not loaded
 * and the game's unit conversion runs on it. That order matters: the record must be complete
 * before the conversion reads it.
 */
#include "Client/Private/Models/VehicleHandlingRegistration.h"

#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/Logger.h"

#include <array>

namespace
{
    // The definition's engine acceleration is in the units of the game's
    // handling file, which the game reads at 0.4 of the written value.
    constexpr float kEngineAccelerationScale = 0.4f;

    // By the definition's value: front, rear, full; petrol, diesel, electric.
    constexpr std::array<char, 3> kDriveTypeLetters = {'F', 'R', '4'};
    constexpr std::array<char, 3> kEngineTypeLetters = {'P', 'D', 'E'};

    // Maps one of a definition's small enum values to the game's one-letter code. A value past the
    // end of the array gives the first letter, so driveType 2 gives '4' but 5 gives 'F'.
    char Letter(const std::array<char, 3>& letters, std::uint8_t value)
    {
        return value < letters.size() ? letters[value] : letters[0];
    }
}

void WriteHandlingRecord(const VehicleHandlingValues& v, std::uint16_t id, GameAddress record)
{
    namespace m = game::members;
    m::kHandlingId.Write(record, id);
    m::kHandlingMass.Write(record, v.mass);
    m::kHandlingTurnMass.Write(record, v.turnMass);
    m::kHandlingDragMultiplier.Write(record, v.dragMultiplier);
    m::kHandlingCentreOfMass.Write(record, {v.centerOfMass[0], v.centerOfMass[1], v.centerOfMass[2]});
    // Narrowed to a byte, so a value outside 0-255 wraps, e.g. 300 is stored as 44.
    m::kHandlingPercentSubmerged.Write(record, static_cast<std::uint8_t>(v.percentSubmerged));
    m::kHandlingTractionMultiplier.Write(record, v.tractionMultiplier);
    m::kHandlingTractionLoss.Write(record, v.tractionLoss);
    m::kHandlingTractionBias.Write(record, v.tractionBias);
    m::kHandlingNumberOfGears.Write(record, static_cast<std::uint8_t>(v.numberOfGears));
    m::kHandlingMaxVelocity.Write(record, v.maxVelocity);
    // Scaled on the way in, so a definition value of 10 is stored as 4.
    m::kHandlingEngineAcceleration.Write(record, v.engineAcceleration * kEngineAccelerationScale);
    m::kHandlingEngineInertia.Write(record, v.engineInertia);
    m::kHandlingDriveType.Write(record, Letter(kDriveTypeLetters, v.driveType));
    m::kHandlingEngineType.Write(record, Letter(kEngineTypeLetters, v.engineType));
    m::kHandlingBrakeDeceleration.Write(record, v.brakeDeceleration);
    m::kHandlingBrakeBias.Write(record, v.brakeBias);
    // The record holds ABS as a number, 1 or 0, not as a bool.
    m::kHandlingAbs.Write(record, v.abs ? 1 : 0);
    m::kHandlingSteeringLock.Write(record, v.steeringLock);
    m::kHandlingSuspensionForceLevel.Write(record, v.suspensionForceLevel);
    m::kHandlingSuspensionDampingLevel.Write(record, v.suspensionDampingLevel);
    m::kHandlingSuspensionHighSpdComDamp.Write(record, v.suspensionHighSpdComDamp);
    m::kHandlingSuspensionUpperLimit.Write(record, v.suspensionUpperLimit);
    m::kHandlingSuspensionLowerLimit.Write(record, v.suspensionLowerLimit);
    m::kHandlingSuspensionBias.Write(record, v.suspensionBiasBetweenFrontAndRear);
    m::kHandlingSuspensionAntiDive.Write(record, v.suspensionAntiDiveMultiplier);
    m::kHandlingCollisionDamageMultiplier.Write(record, v.collisionDamageMultiplier);
    m::kHandlingModelFlags.Write(record, v.modelFlags);
    m::kHandlingFlags.Write(record, v.handlingFlags);
    m::kHandlingTransmissionFlags.Write(record, v.handlingFlags);
    m::kHandlingSeatOffsetDistance.Write(record, v.seatOffsetDistance);
    m::kHandlingCost.Write(record, v.cost);
    m::kHandlingFrontLights.Write(record, v.frontLightsSize);
    m::kHandlingRearLights.Write(record, v.rearLightsSize);
    m::kHandlingAnimationsGroup.Write(record, static_cast<std::uint8_t>(v.animationsGroup));
}

void RegisterVehicleHandling(const std::vector<std::unique_ptr<VehicleModelDefinition>>& definitions,
                             MyHandlingDataManager& table)
{
    LOG_TRACE("Registering custom vehicles handling");
    for (const std::unique_ptr<VehicleModelDefinition>& definition : definitions)
    {
        const std::uint16_t id = table.AllocHandlingId(definition->gameName);
        // The record's address depends on the id, so it can only be fetched after the id is
        // allocated.
        const GameAddress record = table.Entry(id);
        WriteHandlingRecord(definition->handling, id, record);
        // A custom vehicle may take over an entry of the game's file; its
        // record is converted here, and must not be converted again.
        table.SetLoaded(id, false);
        // The game converts the record in place, given the table's address. Until this call the
        // record holds values in the definition's units.
        game::functions::kHandlingConvertUnits.Call(table.Address(), record);
    }
}
