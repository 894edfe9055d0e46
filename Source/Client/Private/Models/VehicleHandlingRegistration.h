#pragma once

#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Client/Private/Models/VehicleModelDefinition.h"

#include <memory>
#include <vector>

// Gives each custom vehicle, in load order, the handling entry of its game
// name (a name the game's file has already used keeps that entry), writes
// its handling into the entry's record in the game's layout and has the game
// convert the record to its units. Such an entry counts as not loaded from
// the game's file, so the pass that converts the file's entries leaves it.
void RegisterVehicleHandling(const std::vector<std::unique_ptr<VehicleModelDefinition>>& definitions,
                             MyHandlingDataManager& table);

// The definition's handling in the game's record layout, at `record`, with
// the handling id `id`.
void WriteHandlingRecord(const VehicleHandlingValues& values, std::uint16_t id, GameAddress record);
