// Steps of the game's world: the player's ped, the vehicle and the radar.
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeCamera.h"
#include "Host/Sim/World/FakePlayerPed.h"
#include "Host/Sim/World/FakeRadar.h"
#include "Host/Sim/World/FakeVehicle.h"

#include <fmt/format.h>

#include <optional>

namespace host::sim
{
    namespace
    {
        // An object of fields, or null; nothing for null.
        const nlohmann::json* FieldsOrNull(const nlohmann::json& value, std::string_view step)
        {
            // null is how a step removes the ped or vehicle, so it is not an error; the caller
            // gets nullptr and returns no change.
            if (value.is_null())
            {
                return nullptr;
            }
            if (!value.is_object())
            {
                // Any other JSON kind, such as an array, number or string, throws, and the message
                // quotes the step name.
                throw StepValueError(fmt::format("{:?} takes an object of fields, or null", step));
            }
            // The pointer refers to the caller's own value, so it is valid only while that JSON is
            // alive.
            return &value;
        }

        // Builds a WeaponChange from a ped's "weapon" object. slot is required, while type, clip
        // and total stay empty when absent. With N weapon slots, highest is N - 1, so a slot of N
        // or of -1 throws.
        WeaponChange CheckWeapon(const nlohmann::json& value, std::string_view step)
        {
            constexpr std::int64_t highest = game::members::kPedWeaponSlots - 1;
            // The range test runs before any read, so the later unsigned read of slot never sees a
            // negative or oversized value. A float slot such as 2.0 fails is_number_integer and
            // throws here.
            if (!value.is_object() || !value.contains("slot") || !value["slot"].is_number_integer() ||
                value["slot"].get<std::int64_t>() < 0 || value["slot"].get<std::int64_t>() > highest)
            {
                throw StepValueError(
                    fmt::format(R"({:?} field "weapon" must be an object with a "slot" from 0 to {})", step, highest));
            }
            // Unknown keys are rejected only after slot has passed, so an object with a bad slot
            // and an unknown key reports the slot message.
            step_values::OnlyFields(value, {"slot", "type", "clip", "total"}, step);
            WeaponChange weapon;
            weapon.slot = value["slot"].get<std::uint32_t>();
            weapon.type = step_values::OptionalNumber32(value, "type", step);
            weapon.clip = step_values::OptionalNumber32(value, "clip", step);
            weapon.total = step_values::OptionalNumber32(value, "total", step);
            return weapon;
        }

        // Parses the ped step. null gives no value, which RunPed turns into removing the ped. An
        // object gives a PedChange in which each absent key stays empty.
        std::optional<PedChange> CheckPed(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json* fields = FieldsOrNull(value, step);
            if (fields == nullptr)
            {
                return std::nullopt;
            }
            const nlohmann::json& ped = *fields;
            // The key list is checked before any field is read, so a misspelt key such as "healt"
            // throws instead of being ignored.
            step_values::OnlyFields(ped,
                                    {"health", "armour", "weapon", "swimming", "sprint_energy", "breath",
                                     "max_sprint_energy", "max_breath", "position", "matrix", "in_vehicle"},
                                    step);
            PedChange change;
            change.health = step_values::OptionalReal(ped, "health", step);
            change.armour = step_values::OptionalReal(ped, "armour", step);
            // Unlike the other fields, weapon is a nested object, so it goes through CheckWeapon
            // and is only looked at when present.
            if (ped.contains("weapon"))
            {
                change.weapon = CheckWeapon(ped["weapon"], step);
            }
            change.swimming = step_values::OptionalFlag(ped, "swimming", step);
            change.sprintEnergy = step_values::OptionalReal(ped, "sprint_energy", step);
            change.breath = step_values::OptionalReal(ped, "breath", step);
            change.maxSprintEnergy = step_values::OptionalReal(ped, "max_sprint_energy", step);
            change.maxBreath = step_values::OptionalReal(ped, "max_breath", step);
            change.position = step_values::OptionalPoint(ped, "position", step);
            change.matrix = step_values::OptionalFlag(ped, "matrix", step);
            change.inVehicle = step_values::OptionalFlag(ped, "in_vehicle", step);
            return change;
        }

        // Applies the checked change to the singleton fake ped, or removes the ped for null, then
        // records one trace line.
        void RunPed(const std::optional<PedChange>& change, const StepContext&)
        {
            if (change)
            {
                FakePlayerPed::Instance().Apply(*change);
            }
            else
            {
                FakePlayerPed::Instance().Remove();
            }
            // The trace keeps only whether a ped now exists, not its field values: {"type": "ped",
            // "exists": false} after a null step.
            trace::Record({{"type", "ped"}, {"exists", change.has_value()}});
        }

        // Same pattern as the ped step. null gives no value, and RunVehicle then removes the
        // vehicle. An object gives a VehicleChange in which each absent key stays empty.
        std::optional<VehicleChange> CheckVehicle(const nlohmann::json& value, std::string_view step)
        {
            const nlohmann::json* fields = FieldsOrNull(value, step);
            if (fields == nullptr)
            {
                return std::nullopt;
            }
            const nlohmann::json& vehicle = *fields;
            step_values::OnlyFields(vehicle, {"position", "engine_on", "speed", "health"}, step);
            VehicleChange change;
            change.position = step_values::OptionalPoint(vehicle, "position", step);
            change.engineOn = step_values::OptionalFlag(vehicle, "engine_on", step);
            // speed is read with OptionalPoint, so it has three components like position, not one
            // number.
            change.speed = step_values::OptionalPoint(vehicle, "speed", step);
            change.health = step_values::OptionalReal(vehicle, "health", step);
            return change;
        }

        // Applies the change to the singleton fake vehicle, or removes it for null. The trace
        // again records only existence.
        void RunVehicle(const std::optional<VehicleChange>& change, const StepContext&)
        {
            if (change)
            {
                FakeVehicle::Instance().Apply(*change);
            }
            else
            {
                FakeVehicle::Instance().Remove();
            }
            trace::Record({{"type", "vehicle"}, {"exists", change.has_value()}});
        }

        // Parses the radar step. null turns the radar off. Anything else must be four numbers, in
        // the order x0, y0, x1, y1.
        std::optional<FakeRadar::Corners> CheckRadar(const nlohmann::json& value, std::string_view step)
        {
            if (value.is_null())
            {
                return std::nullopt;
            }
            // When Reals gives no value for the input, every rejected shape ends in the same error
            // message.
            const std::optional<std::vector<float>> corners = step_values::Reals(value, 4);
            if (!corners)
            {
                throw StepValueError(fmt::format("{:?} takes [x0, y0, x1, y1], four numbers, or null", step));
            }
            return FakeRadar::Corners{(*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]};
        }

        // Unlike the ped and vehicle steps, null is not a separate call: the optional goes
        // straight to SetCorners.
        void RunRadar(const std::optional<FakeRadar::Corners>& corners, const StepContext&)
        {
            FakeRadar::Instance().SetCorners(corners);
            // The rect is the corners converted through ordered_json, or JSON null when the radar
            // is off.
            trace::Record({{"type", "radar"},
                           {"rect", corners ? nlohmann::ordered_json(*corners) : nlohmann::ordered_json(nullptr)}});
        }

        // The camera step takes no null. A fresh default View is filled on each step, so an
        // omitted axis takes the View's default and not the previous step's value. {"position":
        // [1, 2, 3]} keeps the default front and up.
        FakeCamera::View CheckCamera(const nlohmann::json& value, std::string_view step)
        {
            if (!value.is_object())
            {
                throw StepValueError(fmt::format(R"({:?} takes {{"position": [x, y, z], "front": [x, y, z], "up": [x, y, z]}})", step));
            }
            step_values::OnlyFields(value, {"position", "front", "up"}, step);
            FakeCamera::View view;
            view.position = step_values::OptionalPoint(value, "position", step).value_or(view.position);
            view.front = step_values::OptionalPoint(value, "front", step).value_or(view.front);
            view.up = step_values::OptionalPoint(value, "up", step).value_or(view.up);
            return view;
        }

        // A three-element array [x, y, z] for the trace.
        nlohmann::json Json(const game::Vector3& vector)
        {
            return {vector.x, vector.y, vector.z};
        }

        // Sets the singleton fake camera and records the full view, all three vectors, so every
        // camera step's trace line is complete.
        void RunCamera(const FakeCamera::View& view, const StepContext&)
        {
            FakeCamera::Instance().Set(view);
            trace::Record({{"type", "camera"}, {"position", Json(view.position)}, {"front", Json(view.front)},
                           {"up", Json(view.up)}});
        }
    }

    // Gathers this file's step rows. Each row pairs a step name with a check function and a run
    // function, plus the accepted shapes, a description and a key list. The check function turns
    // the step's JSON into a typed value or throws StepValueError. The run function takes that
    // value and applies it.
    std::vector<StepRow> WorldStepRows()
    {
        // The descriptions are built with fmt::format from the fakes' constants, so the documented
        // defaults and sizes follow those constants.
        return {
            MakeStepRow("camera", &CheckCamera, &RunCamera,
                        {{R"({"position": [x, y, z], "front": [x, y, z], "up": [x, y, z]})"},
                         "the game's camera (0xB6F028) moves and turns: its matrix gets the position, the front and "
                         "up axes (each defaults to what the camera has at start: the origin, +y, +z) and the right "
                         "axis front x up",
                         {"camera"}}),
            MakeStepRow(
                "ped", &CheckPed, &RunPed,
                {{R"({"health": H, "armour": A, "weapon": {"slot": S, "type": T, "clip": C, "total": N}, "swimming": B, "sprint_energy": E, "breath": R, "max_sprint_energy": M7, "max_breath": M8, "position": [x, y, z], "matrix": B, "in_vehicle": B})",
                  "null"},
                 fmt::format(
                     "the player has a ped (what `FindPlayerPed`, 0x56E210, answers for 0 and -1), with its player "
                     "data, intelligence and matrix in game memory; every field is optional: the first step makes the "
                     "ped with health {}, armour {}, every weapon slot empty with slot 0 active, not swimming, sprint "
                     "energy and breath full (at the maxima), position [0, 0, 0] in its matrix, on foot; a later step "
                     "changes only what it names. `weapon` fills slot S (0 to 12; type, ammo in the clip, total ammo) "
                     "and makes it active; `swimming` gives the intelligence a swim task (0x601070); `max_sprint_energy` "
                     "and `max_breath` are what the stat modifiers 7 and 8 answer (0x559AF0; {} and {} until named, "
                     "every other modifier {}); `matrix` false takes the matrix away and keeps the position in the "
                     "placement; `in_vehicle` sets the in-vehicle bit and seats the ped in the vehicle (its pointer; 0 "
                     "without one). null: the player has no ped",
                     FakePlayerPed::kDefaultHealth, FakePlayerPed::kDefaultArmour,
                     FakePlayerPed::kDefaultMaxSprintEnergy, FakePlayerPed::kDefaultMaxBreath,
                     FakePlayerPed::kOtherStatModifier),
                 {"ped"}}),
            MakeStepRow("vehicle", &CheckVehicle, &RunVehicle,
                        {{R"({"position": [x, y, z], "engine_on": B, "speed": [x, y, z], "health": H})", "null"},
                         fmt::format("the world has a vehicle, an object in game memory with its matrix; every field "
                                     "is optional: the first step makes it at [0, 0, 0], engine off, not moving, with "
                                     "health {}; a later step changes only what it names. The sphere test (0x569E20) "
                                     "finds it. null: the vehicle is gone, and a ped in it is on foot",
                                     FakeVehicle::kDefaultHealth),
                         {"vehicle"}}),
            MakeStepRow("radar", &CheckRadar, &RunRadar,
                        {{"[x0, y0, x1, y1]", "null"},
                         fmt::format("from the next frame on, while the game state is 9, the game draws its radar: "
                                     "the call sites 0x58A823 and 0x58AA25 call the sprite drawing (0x{:X}) with a "
                                     "sprite, a rectangle (left, bottom, right, top: [x0, y0 + {}, x0 + {}, y0] and "
                                     "[x1, y1 + {}, x1 + {}, y1]) and a colour. null: the radar is not drawn",
                                     FakeRadar::kSpriteDraw, FakeRadar::kHeight, FakeRadar::kWidth, FakeRadar::kHeight,
                                     FakeRadar::kWidth),
                         {"radar"}}),
        };
    }
}
