/*
 * Holds the name-to-value tables the vehicle definition reader looks names up in. Each is a const
 * map built during static initialisation. The reader matches keys exactly, so the spelling and
 * case of the keys here make up the file format's vocabulary. The values are sequential codes,
 * byte values for the sound block, or single-bit masks that a definition's flag lists OR together.
 */
#include "Client/Private/Models/VehicleModelTables.h"

namespace vehicle_tables
{
    // Types 0-8 are the ones the reader branches on for wheel and steering keys. boat, train and
    // f_heli read none of those keys.
    const std::unordered_map<std::string, std::int32_t> kVehicleTypes = {
        {"car", 0}, {"mtruck", 1}, {"quad", 2}, {"heli", 3}, {"plane", 4}, {"trailer", 5}, {"f_plane", 6},
        {"bike", 7}, {"bmx", 8}, {"boat", 9}, {"train", 10}, {"f_heli", 11}};

    // 'ignore' must stay 12, the value the reader compares against to skip the frequency key.
    const std::unordered_map<std::string, std::int32_t> kVehicleModelClasses = {
        {"normal", 0}, {"poorfamily", 1}, {"richfamily", 2}, {"executive", 3}, {"worker", 4}, {"big", 5},
        {"taxi", 6}, {"moped", 7}, {"motorbike", 8}, {"leisureboat", 9}, {"workerboat", 10}, {"bicycle", 11},
        {"ignore", 12}};

    // Byte values copied into the sound block. These keys are upper case, while the handling
    // tables use lower case.
    const std::unordered_map<std::string, std::uint8_t> kVehicleAudioTypes = {
        {"CAR", 0}, {"BIKE", 1}, {"BMX", 2}, {"BOAT", 3}, {"AIRCRAFT_HELICOPTER", 4}, {"AIRCRAFT_PLANE", 5},
        {"AIRCRAFT_SEAPLANE", 6}, {"ONE_GEAR", 7}, {"TRAIN", 8}, {"SPECIAL", 9}, {"NO_VEHICLE", 10}};

    const std::unordered_map<std::string, std::uint8_t> kBassSettings = {
        {"NORMAL", 0}, {"BOOST", 1}, {"CUT", 2}};

    const std::unordered_map<std::string, std::uint8_t> kHornTypes = {
        {"BIKE", 0}, {"ESCORT", 1}, {"CHEVY56", 2}, {"BMW328", 3}, {"BUS_A", 4}, {"BUS_B", 5}, {"JEEP", 6},
        {"PICKUP", 7}, {"PORSCHE", 8}, {"TRUCK", 9}};

    // Besides its sequential codes, this table maps a name to 0xFF, as kRadioTypes does; the
    // uint8_t value type lets that fit in one byte of the sound block.
    const std::unordered_map<std::string, std::uint8_t> kDoorTypes = {
        {"UNSET", 0xFF}, {"LIGHT", 0}, {"OLD", 1}, {"NEW", 2}, {"TRUCK", 3}, {"VAN", 4}};

    const std::unordered_map<std::string, std::uint8_t> kRadioTypes = {
        {"DISABLED", 0xFF}, {"CIVILIAN", 0}, {"SPECIAL", 1}, {"NONE_2", 2}, {"EMERGENCY", 3}};

    const std::unordered_map<std::string, std::uint8_t> kVehicleNameSounds = {
        {"OFFROAD", 0}, {"TWO_DOOR", 1}, {"SPORTS_CAR", 2}, {"RIG", 3}, {"STATION_WAGON", 4}, {"SEDAN", 5},
        {"TRUCK", 6}, {"FIRETRUCK", 7}, {"GARBAGE_TRUCK", 8}, {"STRETCH", 9}, {"LOWRIDER", 10}, {"VAN", 11},
        {"AMBULANCE", 12}, {"HELICOPTER", 13}, {"TAXI", 14}, {"PICK_UP", 15}, {"ICE_CREAM_VAN", 16}, {"BUGGY", 17},
        {"POLICE_VAN", 18}, {"BOAT", 19}, {"COACH", 20}, {"TANK", 21}, {"CONVERTIBLE", 22}, {"HEARSE", 23},
        {"MONSTER_TRUCK", 24}, {"MOPED", 25}, {"TRAM", 26}, {"GOLF_CART", 27}, {"PLANE", 28}, {"BIKE", 29},
        {"QUADBIKE", 30}, {"COUPE", 31}, {"BULLDOZER", 32}, {"FORKLIFT", 33}, {"TRACTOR", 34},
        {"COMBINE_HARVESTER", 35}, {"KART", 36}, {"MOWER", 37}, {"POLICE_CAR", 38}, {"TRAIN", 39},
        {"HOVERCRAFT", 40}, {"BICYCLE", 41}, {"SEA_PLANE", 42}, {"DINGHY", 43}, {"CAMPER_VAN", 44},
        {"FOUR_DOOR", 45}};

    // Shifted left by 12 when packed, so FULL_RANDOM gives 0x4000. Values must stay below 16 to
    // fit the rule's 4 kind bits.
    const std::unordered_map<std::string, std::uint32_t> kComponentsRuleKinds = {
        {"ALLOW_ALWAYS", 1}, {"ONLY_WHEN_RAINING", 2}, {"MAYBE_HIDE", 3}, {"FULL_RANDOM", 4}};

    // Indices into the handling writer's one-letter code arrays, so they must stay 0-2 in this
    // order; the same holds for kEngineTypes.
    const std::unordered_map<std::string, std::uint8_t> kDriveTypes = {
        {"front", 0}, {"rear", 1}, {"full", 2}};

    const std::unordered_map<std::string, std::uint8_t> kEngineTypes = {
        {"petrol", 0}, {"diesel", 1}, {"electric", 2}};

    // Used for both the front and the rear light size.
    const std::unordered_map<std::string, std::uint8_t> kLightSizes = {
        {"long", 0}, {"small", 1}, {"big", 2}, {"tall", 3}};

    // Every value is a distinct single bit, so a definition's list of names ORs into one mask
    // without overlap.
    const std::unordered_map<std::string, std::uint32_t> kModelFlags = {
        {"IS_VAN", 0x1}, {"IS_BUS", 0x2}, {"IS_LOW", 0x4}, {"IS_BIG", 0x8}, {"REVERSE_BONNET", 0x10},
        {"HANGING_BOOT", 0x20}, {"TAILGATE_BOOT", 0x40}, {"NOSWING_BOOT", 0x80}, {"NO_DOORS", 0x100},
        {"TANDEM_SEATS", 0x200}, {"SIT_IN_BOAT", 0x400}, {"CONVERTIBLE", 0x800}, {"NO_EXHAUST", 0x1000},
        {"DOUBLE_EXHAUST", 0x2000}, {"NO1FPS_LOOK_BEHIND", 0x4000}, {"FORCE_DOOR_CHECK", 0x8000},
        {"AXLE_F_NOTILT", 0x10000}, {"AXLE_F_SOLID", 0x20000}, {"AXLE_F_MCPHERSON", 0x40000},
        {"AXLE_F_REVERSE", 0x80000}, {"AXLE_R_NOTILT", 0x100000}, {"AXLE_R_SOLID", 0x200000},
        {"AXLE_R_MCPHERSON", 0x400000}, {"AXLE_R_REVERSE", 0x800000}, {"IS_BIKE", 0x1000000}, {"IS_HELI", 0x2000000},
        {"IS_PLANE", 0x4000000}, {"IS_BOAT", 0x8000000}, {"BOUNCE_PANELS", 0x10000000},
        {"DOUBLE_RWHEELS", 0x20000000}, {"FORCE_GROUND_CLEARANCE", 0x40000000}, {"IS_HATCHBACK", 0x80000000}};

    // Follows the same single-bit rule as kModelFlags, so a definition listing NOS_INST and
    // LOW_RIDER gets 0x2080000.
    const std::unordered_map<std::string, std::uint32_t> kHandlingFlags = {
        {"1G_BOOST", 0x1}, {"2G_BOOST", 0x2}, {"NPC_ANTI_ROLL", 0x4}, {"NPC_NEUTRAL_HANDL", 0x8},
        {"NO_HANDBRAKE", 0x10}, {"STEER_REARWHEELS", 0x20}, {"HB_REARWHEEL_STEER", 0x40}, {"ALT_STEER_OPT", 0x80},
        {"WHEEL_F_NARROW2", 0x100}, {"WHEEL_F_NARROW", 0x200}, {"WHEEL_F_WIDE", 0x400}, {"WHEEL_F_WIDE2", 0x800},
        {"WHEEL_R_NARROW2", 0x1000}, {"WHEEL_R_NARROW", 0x2000}, {"WHEEL_R_WIDE", 0x4000}, {"WHEEL_R_WIDE2", 0x8000},
        {"HYDRAULIC_GEOM", 0x10000}, {"HYDRAULIC_INST", 0x20000}, {"HYDRAULIC_NONE", 0x40000}, {"NOS_INST", 0x80000},
        {"OFFROAD_ABILITY", 0x100000}, {"OFFROAD_ABILITY2", 0x200000}, {"HALOGEN_LIGHTS", 0x400000},
        {"PROC_REARWHEEL_1ST", 0x800000}, {"USE_MAXSP_LIMIT", 0x1000000}, {"LOW_RIDER", 0x2000000},
        {"STREET_RACER", 0x4000000}, {"SWINGING_CHASSIS", 0x10000000}};
}
