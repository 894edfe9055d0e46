#pragma once

#include "Host/Public/CallSite.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameData.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/MethodSlot.h"
#include "Host/Public/Signature.h"
#include "Host/Public/SystemFunction.h"

#include <cstdint>
#include <span>

// What the client uses of the game executable (image at 0x400000), each named
// once: functions with their signatures, call sites with the signature of
// what they call, data with its type, and places in the code that patches
// write to.
namespace game
{
    constexpr GameAddress kImageBase = 0x400000;

    namespace functions
    {
        using host::Cdecl;
        using host::Stdcall;
        using host::Thiscall;

        // Start-up and frame
        // int WinMain(HINSTANCE, HINSTANCE, char* commandLine, int show)
        inline constexpr host::GameFunction<Stdcall<int(GameAddress, GameAddress, GameAddress, int)>> kWinMain{0x748710};
        // The once-per-frame routine.
        inline constexpr host::GameFunction<Cdecl<void()>> kFrameRoutine{0x53BEE0};
        // RenderWare initialisation; false when it failed.
        inline constexpr host::GameFunction<Cdecl<bool()>> kInitialiseRenderWare{0x5BD600};
        // Draws the loading screen's splash, and its progress bar.
        inline constexpr host::GameFunction<Cdecl<void()>> kLoadingScreenDraw{0x58FF60};
        inline constexpr host::GameFunction<Cdecl<void()>> kLoadingBarDraw{0x590370};

        // Game state
        // The ped of a player (-1: the local player); 0 when there is none.
        inline constexpr host::GameFunction<Cdecl<GameAddress(std::int32_t)>> kFindPlayerPed{0x56E210};
        // A stat modifier of the local player (7: the most sprint energy, 8:
        // the most breath).
        inline constexpr host::GameFunction<Cdecl<float(std::int32_t)>> kGetStatModifier{0x559AF0};
        // On a ped's intelligence: its swim task, 0 when it does not swim.
        inline constexpr host::GameFunction<Thiscall<GameAddress(GameAddress)>> kGetTaskSwim{0x601070};
        // The first entity within the sphere (centre x, y, z, radius), except
        // the one to ignore, among the kinds asked for: buildings, vehicles,
        // peds, objects, dummies, then whether to skip what the camera
        // ignores; 0 when there is none.
        inline constexpr host::GameFunction<
            Cdecl<GameAddress(float, float, float, float, GameAddress, bool, bool, bool, bool, bool, bool)>>
            kTestSphereAgainstWorld{0x569E20};

        // Streaming and archives
        // Registers an IMG archive (path, whether it is not the player
        // archive) and returns its index.
        inline constexpr host::GameFunction<Cdecl<std::uint32_t(GameAddress, bool)>> kAddImageToList{0x407610};
        // Reads a level file (path).
        inline constexpr host::GameFunction<Cdecl<void(GameAddress)>> kLoadLevelFile{0x5B9030};

        // Model definitions
        // Reads one line of an object definition; returns the model id.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(GameAddress)>> kLoadObjectLine{0x5B3C60};
        // Reads one line of a vehicle definition.
        inline constexpr host::GameFunction<Cdecl<void(GameAddress)>> kLoadVehicleLine{0x5B6F30};
        // Creates the ped model info of a model id and returns it.
        inline constexpr host::GameFunction<Cdecl<GameAddress(std::int32_t)>> kAddPedModel{0x4C67A0};
        // The model info of a model name; the index out-parameter may be 0.
        inline constexpr host::GameFunction<Cdecl<GameAddress(GameAddress, GameAddress)>> kGetModelInfoByName{0x4C5940};
        // On a model info: its texture dictionary, by name.
        inline constexpr host::GameFunction<Thiscall<void(GameAddress, GameAddress)>> kSetTexDictionary{0x4C4B40};
        // On a model info: its collision model, and whether it owns it.
        inline constexpr host::GameFunction<Thiscall<void(GameAddress, GameAddress, bool)>> kSetColModel{0x4C4BC0};
        // The ped-stat type of a name.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(GameAddress)>> kGetPedStatType{0x6088D0};
        // The race of a model name.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(GameAddress)>> kGetRaceType{0x5B6D40};

        // Model stores
        // Each adds the model info of a model id to its kind's store, enters
        // it in the model table and returns it (kAddPedModel is the ped one).
        using AddModelSig = Cdecl<GameAddress(std::int32_t)>;
        inline constexpr host::GameFunction<AddModelSig> kAddAtomicModel{0x4C6620};
        inline constexpr host::GameFunction<AddModelSig> kAddDamageAtomicModel{0x4C6650};
        inline constexpr host::GameFunction<AddModelSig> kAddTimeModel{0x4C66B0};
        inline constexpr host::GameFunction<AddModelSig> kAddWeaponModel{0x4C6710};
        inline constexpr host::GameFunction<AddModelSig> kAddClumpModel{0x4C6740};
        inline constexpr host::GameFunction<AddModelSig> kAddVehicleModel{0x4C6770};
        // The model info constructors: on zeroed memory, each returns the object.
        using ModelInfoConstructorSig = Thiscall<GameAddress(GameAddress)>;
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kAtomicModelInfoConstructor{0x4C5540};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kDamageAtomicModelInfoConstructor{0x4C55A0};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kTimeModelInfoConstructor{0x4C5640};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kClumpModelInfoConstructor{0x4C56F0};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kWeaponModelInfoConstructor{0x4C5760};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kPedModelInfoConstructor{0x4C57A0};
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kVehicleModelInfoConstructor{0x4C75E0};
        // The part of construction every model info shares, which the
        // vehicle one calls at 0x4C75E4.
        inline constexpr host::GameFunction<ModelInfoConstructorSig> kModelInfoBaseConstructor{0x4C4A60};

        // Kills
        // The kills of one player (0 or 1) over all models.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(std::int32_t)>> kTotalKillsOfPlayer{0x43D6E0};

        // Handling, vehicles and sound
        // On the handling manager: converts one handling record to game units.
        inline constexpr host::GameFunction<Thiscall<void(GameAddress, GameAddress)>> kHandlingConvertUnits{0x6F5080};
        // On the handling manager: whether a handling id's drive type is not
        // rear-wheel only, and not front-wheel only.
        inline constexpr host::GameFunction<Thiscall<bool(GameAddress, std::uint32_t)>> kHasFrontWheelDrive{0x6A0480};
        inline constexpr host::GameFunction<Thiscall<bool(GameAddress, std::uint32_t)>> kHasRearWheelDrive{0x6A04B0};
        // On the handling manager: the handling id of a name, -1 when there
        // is none.
        inline constexpr host::GameFunction<Thiscall<std::int32_t(GameAddress, GameAddress)>> kFindHandlingId{0x6F4FD0};
        // On the handling manager: the flying and the boat record of a
        // handling id.
        inline constexpr host::GameFunction<Thiscall<GameAddress(GameAddress, std::uint32_t)>> kFlyingHandlingRecord{
            0x6F52D0};
        inline constexpr host::GameFunction<Thiscall<GameAddress(GameAddress, std::uint32_t)>> kBoatHandlingRecord{
            0x6F5300};
        // On the handling manager: reads the handling file.
        inline constexpr host::GameFunction<Thiscall<void(GameAddress)>> kLoadHandlingFile{0x5BD830};
        // On a vehicle: whether it has a siren.
        inline constexpr host::GameFunction<Thiscall<bool(GameAddress)>> kVehicleHasSiren{0x6D8470};
        // Copies the sound settings of a vehicle model id into the destination
        // and returns it; removes its arguments from the stack.
        inline constexpr host::GameFunction<Stdcall<GameAddress(GameAddress, std::int32_t)>> kGetSoundSettings{0x4F5C10};
        // Load the vehicle colour sets, and the tuning-component lists.
        inline constexpr host::GameFunction<Cdecl<void()>> kLoadCarColours{0x5B6890};
        inline constexpr host::GameFunction<Cdecl<void()>> kLoadCarUpgrades{0x5B65A0};
        // On a model info: tells it its name.
        inline constexpr host::GameFunction<Thiscall<void(GameAddress, GameAddress)>> kSetModelInfoName{0x4C4570};

        // Kills
        // The kills of one player (column 0 or 1) over all models.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(std::int32_t)>> kKillsByPlayer{0x43D6E0};

        // RenderWare images and rasters
        // Reads a PNG file (path) into an image; 0 when it cannot.
        inline constexpr host::GameFunction<Cdecl<GameAddress(GameAddress)>> kReadPng{0x7CF9B0};
        // The raster format an image needs as a raster of a type: (image,
        // type, &width, &height, &depth, &format) returns the image or 0.
        inline constexpr host::GameFunction<
            Cdecl<GameAddress(GameAddress, std::int32_t, GameAddress, GameAddress, GameAddress, GameAddress)>>
            kImageFindRasterFormat{0x8042C0};
        // Creates a raster (width, height, depth, format flags); 0 on failure.
        inline constexpr host::GameFunction<Cdecl<GameAddress(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>>
            kRasterCreate{0x7FB230};
        // Fills a raster from an image; returns the raster or 0.
        inline constexpr host::GameFunction<Cdecl<GameAddress(GameAddress, GameAddress)>> kRasterSetFromImage{0x804290};
        // Destroys an image.
        inline constexpr host::GameFunction<Cdecl<std::int32_t(GameAddress)>> kImageDestroy{0x802740};
    }

    // Functions the game reaches through pointers (RenderWare's open device).
    namespace function_types
    {
        // RwBool (RwRenderState state, void* value)
        using RenderStateSet = host::Cdecl<std::int32_t(std::uint32_t, GameAddress)>;
        // RwBool (RwPrimitiveType type, RwIm2DVertex* vertices, RwInt32 count)
        using Im2DRenderPrimitive = host::Cdecl<std::int32_t(std::uint32_t, GameAddress, std::int32_t)>;
    }

    namespace sites
    {
        using host::Cdecl;
        using host::Thiscall;

        // The creation of the main window: a call through the game's import
        // of CreateWindowExA (FF 15).
        inline constexpr host::CallSite<winapi::CreateWindowExA> kCreateMainWindow{0x7455D5};
        // Two 5-byte calls of the radar drawing: (sprite, rectangle of four
        // floats, colour).
        inline constexpr host::CallSite<Thiscall<void(GameAddress, GameAddress, GameAddress)>> kRadarDraw1{0x58A823};
        inline constexpr host::CallSite<Thiscall<void(GameAddress, GameAddress, GameAddress)>> kRadarDraw2{0x58AA25};
        // The read of a train track file: (path, buffer, buffer size, mode)
        // returns the bytes read.
        inline constexpr host::CallSite<Cdecl<std::int32_t(GameAddress, GameAddress, std::int32_t, GameAddress)>>
            kReadTrackFile{0x6F5616};
        // The vehicle model info constructor's call of the shared part of
        // construction (on the object; returns it).
        inline constexpr host::CallSite<Thiscall<GameAddress(GameAddress)>> kVehicleModelInfoBase{0x4C75E4};
        // The creation of RenderWare's camera; returns the camera or 0.
        inline constexpr host::CallSite<Cdecl<GameAddress()>> kCreateCamera{0x5BD626};
        // The vehicle-line reader's lookup of the line's handling name, on
        // the handling manager: (manager, name) returns the handling id.
        inline constexpr host::CallSite<Thiscall<std::int32_t(GameAddress, GameAddress)>> kVehicleLineHandlingId{
            0x5B7277};
    }

    namespace data
    {
        // 32-bit game state.
        inline constexpr host::GameVariable<std::uint32_t> kGameState{0xC8D4C0};
        constexpr std::uint32_t kGameStatePlaying = 9;
        // Stat modifiers of kGetStatModifier.
        constexpr std::int32_t kStatMaxSprintEnergy = 7;
        constexpr std::int32_t kStatMaxBreath = 8;
        // The Direct3D 9 device.
        inline constexpr host::GameVariable<GameAddress> kD3DDevice{0xC97C28};
        // RenderWare's skeleton globals.
        inline constexpr host::GameVariable<RsGlobal> kRsGlobal{0xC17040};
        // The scene's camera.
        inline constexpr host::GameVariable<GameAddress> kSceneCamera{0xC1703C};
        // RenderWare's global state (RwEngineInstance).
        inline constexpr host::GameVariable<GameAddress> kRwEngineInstance{0xC97B24};
        // How far the game has loaded, in percent.
        inline constexpr host::GameVariable<float> kLoadingProgress{0xBAB330};
        // Model information by model id.
        inline constexpr host::GameArray<GameAddress> kModelInfoPointers{0xA9B0C8, 20000};
        // Sound settings of vehicle models 400 to 611, by id - 400.
        inline constexpr host::GameArray<VehicleSoundSettings> kVehicleSoundSettings{0x860AF0, 212};
    }

    // Objects at fixed addresses that the client reads through their members.
    namespace objects
    {
        constexpr GameAddress kMenuManager = 0xBA6748;
        constexpr GameAddress kCamera = 0xB6F028;
        // The collision model every ped shares.
        constexpr GameAddress kPedColModel = 0x968DF0;
    }

    // Slots of method tables.
    namespace slots
    {
        // On a model info: its animation file, by name.
        inline constexpr host::MethodSlot<host::Thiscall<void(GameAddress, GameAddress)>> kModelInfoSetAnimFile{12};
        // On a model info: its destructor (the flags argument 0: the memory is
        // not freed).
        inline constexpr host::MethodSlot<host::Thiscall<GameAddress(GameAddress, std::uint32_t)>> kModelInfoDestructor{0};
    }

    namespace members
    {
        // Model info: the key of its name.
        inline constexpr host::Member<std::uint32_t> kModelInfoKey{0x4};
        // Ped model info.
        inline constexpr host::Member<std::int32_t> kPedModelAnimGroup{0x24};
        inline constexpr host::Member<std::int32_t> kPedModelType{0x28};
        inline constexpr host::Member<std::int32_t> kPedModelStatType{0x2C};
        inline constexpr host::Member<std::uint16_t> kPedModelCarsCanDrive{0x30};
        inline constexpr host::Member<std::uint16_t> kPedModelFlags{0x32};
        inline constexpr host::Member<std::uint8_t> kPedModelRadio1{0x38};
        inline constexpr host::Member<std::uint8_t> kPedModelRadio2{0x39};
        inline constexpr host::Member<std::uint8_t> kPedModelRace{0x3A};
        inline constexpr host::Member<std::uint16_t> kPedModelVoiceType{0x3C};
        inline constexpr host::Member<std::uint16_t> kPedModelVoiceMin{0x3E};
        inline constexpr host::Member<std::uint16_t> kPedModelVoiceMax{0x40};
        inline constexpr host::Member<std::uint16_t> kPedModelVoiceCurrent{0x42};
        // Vehicle model info: the four colour arrays (primary, secondary,
        // third, fourth; one byte per set), the number of colour sets, and the
        // tuning components it accepts by model index.
        inline constexpr host::Member<std::uint8_t> kVehicleModelColours[4] = {{688}, {696}, {704}, {712}};
        constexpr std::uint32_t kVehicleModelColourSets = 8;
        inline constexpr host::Member<std::uint8_t> kVehicleModelColourSetCount{720};
        inline constexpr host::Member<std::int16_t> kVehicleModelUpgrades{726};
        constexpr std::uint32_t kVehicleModelUpgradeSlots = 18;

        // Entity: its matrix (0 when it has none), and the placement's
        // position used without one.
        inline constexpr host::Member<GameAddress> kEntityMatrix{0x14};
        inline constexpr host::Member<Vector3> kEntityPlacementPosition{0x4};
        // Matrix: the front and up rows, and the position.
        inline constexpr host::Member<Vector3> kMatrixFront{0x10};
        inline constexpr host::Member<Vector3> kMatrixUp{0x20};
        inline constexpr host::Member<Vector3> kMatrixPosition{0x30};
        // Physical: the move-speed vector.
        inline constexpr host::Member<Vector3> kPhysicalMoveSpeed{0x44};

        // Ped
        inline constexpr host::Member<GameAddress> kPedIntelligence{0x47C};
        inline constexpr host::Member<GameAddress> kPedPlayerData{0x480};
        // Bit 0: the ped is in a vehicle.
        inline constexpr host::Member<std::uint8_t> kPedVehicleFlags{0x46D};
        constexpr std::uint8_t kPedInVehicleBit = 0x01;
        inline constexpr host::Member<float> kPedHealth{0x540};
        inline constexpr host::Member<float> kPedArmour{0x548};
        inline constexpr host::Member<WeaponSlot> kPedWeapons{0x5A0};
        constexpr std::uint32_t kPedWeaponSlots = 13;
        inline constexpr host::Member<std::uint8_t> kPedActiveWeaponSlot{0x718};
        inline constexpr host::Member<GameAddress> kPedVehicle{0x58C};

        // Player data: the sprint energy and the breath left.
        inline constexpr host::Member<float> kPlayerDataSprintEnergy{0x18};
        inline constexpr host::Member<float> kPlayerDataBreath{0x44};

        // Vehicle: bit 4 of the flags is the engine being on.
        inline constexpr host::Member<std::uint32_t> kVehicleFlags{0x428};
        constexpr std::uint32_t kVehicleEngineOnBit = 0x10;
        inline constexpr host::Member<float> kVehicleHealth{0x4C0};
        // Entity: its model index.
        inline constexpr host::Member<std::int16_t> kEntityModelIndex{0x22};

        // Handling record (224 bytes, one per handling id).
        inline constexpr host::Member<std::uint32_t> kHandlingId{0x00};
        inline constexpr host::Member<float> kHandlingMass{0x04};
        inline constexpr host::Member<float> kHandlingTurnMass{0x0C};
        inline constexpr host::Member<float> kHandlingDragMultiplier{0x10};
        inline constexpr host::Member<Vector3> kHandlingCentreOfMass{0x14};
        inline constexpr host::Member<std::uint8_t> kHandlingPercentSubmerged{0x20};
        inline constexpr host::Member<float> kHandlingTractionMultiplier{0x28};
        // 'F' front, 'R' rear, '4' all wheels.
        inline constexpr host::Member<char> kHandlingDriveType{0x74};
        // 'P' petrol, 'D' diesel, 'E' electric.
        inline constexpr host::Member<char> kHandlingEngineType{0x75};
        inline constexpr host::Member<std::uint8_t> kHandlingNumberOfGears{0x76};
        // The handling flags again, where the transmission reads them.
        inline constexpr host::Member<std::uint32_t> kHandlingTransmissionFlags{0x78};
        inline constexpr host::Member<float> kHandlingEngineAcceleration{0x7C};
        inline constexpr host::Member<float> kHandlingEngineInertia{0x80};
        inline constexpr host::Member<float> kHandlingMaxVelocity{0x84};
        inline constexpr host::Member<float> kHandlingBrakeDeceleration{0x94};
        inline constexpr host::Member<float> kHandlingBrakeBias{0x98};
        inline constexpr host::Member<std::uint8_t> kHandlingAbs{0x9C};
        inline constexpr host::Member<float> kHandlingSteeringLock{0xA0};
        inline constexpr host::Member<float> kHandlingTractionLoss{0xA4};
        inline constexpr host::Member<float> kHandlingTractionBias{0xA8};
        inline constexpr host::Member<float> kHandlingSuspensionForceLevel{0xAC};
        inline constexpr host::Member<float> kHandlingSuspensionDampingLevel{0xB0};
        inline constexpr host::Member<float> kHandlingSuspensionHighSpdComDamp{0xB4};
        inline constexpr host::Member<float> kHandlingSuspensionUpperLimit{0xB8};
        inline constexpr host::Member<float> kHandlingSuspensionLowerLimit{0xBC};
        inline constexpr host::Member<float> kHandlingSuspensionBias{0xC0};
        inline constexpr host::Member<float> kHandlingSuspensionAntiDive{0xC4};
        inline constexpr host::Member<float> kHandlingCollisionDamageMultiplier{0xC8};
        inline constexpr host::Member<std::uint32_t> kHandlingModelFlags{0xCC};
        inline constexpr host::Member<std::uint32_t> kHandlingFlags{0xD0};
        inline constexpr host::Member<float> kHandlingSeatOffsetDistance{0xD4};
        inline constexpr host::Member<std::int32_t> kHandlingCost{0xD8};
        inline constexpr host::Member<std::uint8_t> kHandlingFrontLights{0xDC};
        inline constexpr host::Member<std::uint8_t> kHandlingRearLights{0xDD};
        inline constexpr host::Member<std::uint8_t> kHandlingAnimationsGroup{0xDE};
        constexpr std::uint32_t kHandlingRecordSize = 224;
        // Vehicle model info: its 16-bit handling id.
        inline constexpr host::Member<std::uint16_t> kVehicleModelHandlingId{0x4A};

        // Menu manager: non-zero while a front-end menu is active.
        inline constexpr host::Member<std::uint8_t> kMenuManagerMenuActive{0x5C};
        // RenderWare camera: the near clip-plane distance.
        inline constexpr host::Member<float> kCameraNearClipPlane{0x80};
    }

    // Operands inside the game's code that patches replace.
    namespace operands
    {
        // The game's copy of its user-files folder's text after the
        // Documents path: how many 32-bit words, and from where.
        constexpr GameAddress kUserFilesFolderWords = 0x74503A;
        constexpr GameAddress kUserFilesFolderText = 0x74503F;
        // The model table's first entry and the address past its last, as
        // the game's code holds them.
        constexpr GameAddress kModelInfoPointersBegin = 0x5B929A;
        constexpr GameAddress kModelInfoPointersEnd = 0x5B92B0;
    }

    // The game's model stores, one per kind of model info: a 32-bit count,
    // then `capacity` objects of `objectSize` bytes, at a fixed address. The
    // game adds a model info to a store through a 5-byte call of the kind's
    // add function (the hooked calls); its code holds the store's address at
    // the sites, each plus the site's offset (0 is the count, 4 the first
    // object).
    namespace stores
    {
        struct Site
        {
            // Where the 32-bit operand lies.
            GameAddress address = 0;
            std::uint32_t offset = 0;
        };

        struct ModelStore
        {
            const char* name = nullptr;
            std::uint32_t capacity = 0;
            GameAddress array = 0;
            std::uint32_t objectSize = 0;
            host::GameFunction<functions::ModelInfoConstructorSig> constructor;
            std::span<const host::CallSite<functions::AddModelSig>> hookedCalls;
            std::span<const Site> sites;
        };

        inline constexpr host::CallSite<functions::AddModelSig> kAtomicCalls[] = {{0x5B3D9A}};
        inline constexpr Site kAtomicSites[] = {
            {0x4C63E1, 0},  {0x4C63FE, 0},  {0x4C65DA, 0},  {0x4C6621, 0},  {0x4C6633, 0},  {0x4C6865, 0},
            {0x4C689A, 0},  {0x4C68B5, 0},  {0x4C68E8, 0},  {0x4C68F9, 0},  {0x4C6927, 0},  {0x4C6938, 0},
            {0x4C6966, 0},  {0x4C6977, 0},  {0x4C69A5, 0},  {0x4C69B6, 0},  {0x4C69E4, 0},  {0x4C69F5, 0},
            {0x4C6A23, 0},  {0x4C6A34, 0},  {0x4C63F2, 4},  {0x4C662D, 4},  {0x4C6822, 4},  {0x4C6829, 4},
            {0x4C6877, 4},  {0x4C6881, 4},  {0x4C6890, 4},  {0x4C68A5, 4},  {0x4C68F3, 4},  {0x4C6932, 4},
            {0x4C6971, 4},  {0x4C69B0, 4},  {0x4C69EF, 4},  {0x4C6A2E, 4},  {0x4C68AC, 28},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kClumpCalls[] = {{0x5B407E}, {0x5B413B}};
        inline constexpr Site kClumpSites[] = {
            {0x4C64C9, 0}, {0x4C64E0, 0}, {0x4C65FE, 0}, {0x4C6741, 0},
            {0x4C6752, 0}, {0x4C684D, 0}, {0x4C64D4, 4}, {0x4C674D, 4},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kDamageAtomicCalls[] = {{0x5B3D8E}};
        inline constexpr Site kDamageAtomicSites[] = {
            {0x4C640B, 0}, {0x4C6428, 0}, {0x4C65E0, 0}, {0x4C6651, 0},
            {0x4C6662, 0}, {0x4C682F, 0}, {0x4C6416, 4}, {0x4C665D, 4},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kPedCalls[] = {{0x5B74A7}};
        inline constexpr Site kPedSites[] = {
            {0x4C6518, 0}, {0x4C652F, 0}, {0x4C660A, 0}, {0x4C67A1, 0},
            {0x4C67B3, 0}, {0x4C6859, 0}, {0x4C6523, 4}, {0x4C67AD, 4},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kTimeCalls[] = {{0x5B3F32}};
        inline constexpr Site kTimeSites[] = {
            {0x4C6459, 0}, {0x4C6470, 0}, {0x4C65EC, 0}, {0x4C66B1, 0},
            {0x4C66C2, 0}, {0x4C683B, 0}, {0x4C6464, 4}, {0x4C66BD, 4},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kVehicleCalls[] = {{0x5B6FD1}};
        inline constexpr Site kVehicleSites[] = {
            {0x4C64ED, 0}, {0x4C6508, 0}, {0x4C6604, 0}, {0x4C6771, 0},
            {0x4C6786, 0}, {0x4C6853, 0}, {0x4C64F8, 4}, {0x4C6780, 4},
        };
        inline constexpr host::CallSite<functions::AddModelSig> kWeaponCalls[] = {{0x5B3FE6}};
        inline constexpr Site kWeaponSites[] = {
            {0x4C64A5, 0}, {0x4C64BC, 0}, {0x4C65F8, 0}, {0x4C6711, 0},
            {0x4C6722, 0}, {0x4C6847, 0}, {0x4C64B0, 4}, {0x4C671D, 4},
        };

        // In the order the client takes them over.
        inline constexpr ModelStore kModelStores[] = {
            {"AtomicModelsStore", 14000, 0xAAE950, 32, functions::kAtomicModelInfoConstructor, kAtomicCalls,
             kAtomicSites},
            {"ClumpModelsStore", 92, 0xB1E958, 36, functions::kClumpModelInfoConstructor, kClumpCalls, kClumpSites},
            {"DamageAtomicModelsStore", 70, 0xB1BF58, 36, functions::kDamageAtomicModelInfoConstructor,
             kDamageAtomicCalls, kDamageAtomicSites},
            {"PedModelsStore", 278, 0xB478F8, 68, functions::kPedModelInfoConstructor, kPedCalls, kPedSites},
            {"TimeModelsStore", 169, 0xB1C960, 36, functions::kTimeModelInfoConstructor, kTimeCalls, kTimeSites},
            {"VehicleModelsStore", 212, 0xB1F650, 776, functions::kVehicleModelInfoConstructor, kVehicleCalls,
             kVehicleSites},
            {"WeaponModelsStore", 51, 0xB1E158, 40, functions::kWeaponModelInfoConstructor, kWeaponCalls,
             kWeaponSites},
        };
        // The store custom peds are added to.
        inline constexpr const char* kPedStoreName = "PedModelsStore";
    }
}
