/*
 * Builds the smallest vehicle definition the tests use: a boat carrying every key a vehicle
 * requires, audio and handling sections included, with only its id and model set by the caller.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// A boat: the fewest keys a vehicle needs.
inline nlohmann::json Boat(int id, const std::string& model)
{
    // The template holds id 0 and an empty model, and both are overwritten below. Parsing it
    // afresh on each call gives every caller its own document to change.
    nlohmann::json boat = nlohmann::json::parse(R"({
        "id": 0, "name": "dinghy2", "displayName": "Dinghy", "type": "boat", "model": "", "textures": "boats",
        "animationsFile": "null", "class": "leisureboat", "gameFlags": 0, "wheelUpgradeCls": -1,
        "features": [], "colors": {"pairs": [[1, 2]]}, "modifications": [], "frequency": 3,
        "audio": {"type": "BOAT", "playerBank": 7, "dummyBank": 8, "bassSetting": "NORMAL", "bassFactor": 1,
                  "enginePitch": 1, "hornType": "BUS_A", "hornPitch": 1, "doorType": "UNSET", "engineUpgrade": 0,
                  "radioStation": "OFF", "radioType": "DISABLED", "vehicleAudioTypeForName": "DINGHY",
                  "engineBaseVolume": 1},
        "handling": {"mass": 800, "turnMass": 1000, "dragMultiplier": 1, "centerOfMass": {"x": 0, "y": 0, "z": 0},
                     "percentSubmerged": 50, "traction": {"multiplier": 1, "loss": 1, "bias": 0.5},
                     "transmission": {"numberOfGears": 1, "maxVelocity": 80, "engineAcceleration": 5,
                                      "engineInertia": 5, "driveType": "rear", "engineType": "petrol"},
                     "brake": {"deceleration": 1, "bias": 0.5, "ABS": false}, "steeringLock": 20,
                     "suspension": {"forceLevel": 1, "dampingLevel": 0.1, "highSpdComDamp": 0, "upperLimit": 0.1,
                                    "lowerLimit": -0.1, "biasBetweenFrontAndRear": 0.5, "antiDiveMultiplier": 0},
                     "seatOffsetDistance": 0, "collisionDamageMultiplier": 0.5, "cost": 1000, "modelFlags": [],
                     "handlingFlags": [], "frontLightsSize": "long", "rearLightsSize": "long",
                     "animationsGroup": 0}})");
    // All other keys keep their template values, so boats built with different ids and models
    // still share the name "dinghy2".
    boat["id"] = id;
    boat["model"] = model;
    return boat;
}
