#pragma once

#include "Host/Public/GameAddress.h"

// Fixed addresses in the game executable (image at 0x400000). Every address the
// client uses in the game is named here, once.
namespace game
{
    constexpr GameAddress kImageBase = 0x400000;

    // Start-up and frame
    constexpr GameAddress kWinMain = 0x748710;
    constexpr GameAddress kFrameRoutine = 0x53BEE0;
    constexpr GameAddress kRenderWareInitialize = 0x5BD600;
    constexpr GameAddress kLoadingScreenDraw = 0x58FF60;
    constexpr GameAddress kLoadingScreenDrawBar = 0x590370;
    constexpr GameAddress kCreateWindowCall = 0x7455D5;

    // Game state and menus
    constexpr GameAddress kGameState = 0xC8D4C0;
    constexpr std::uint32_t kGameStatePlaying = 9;
    constexpr GameAddress kMenuManager = 0xBA6748;
    constexpr std::uint32_t kMenuManagerMenuOpenOffset = 0x5C;
    constexpr GameAddress kCamera = 0xB6F028;
    constexpr GameAddress kFindPlayerPed = 0x56E210;
    constexpr GameAddress kRadarDrawCall1 = 0x58A823;
    constexpr GameAddress kRadarDrawCall2 = 0x58AA25;

    // Streaming and archives
    constexpr GameAddress kAddImageToList = 0x407610;
    constexpr GameAddress kLoadLevelFile = 0x5B9030;

    // Model definitions
    constexpr GameAddress kLoadObjectLine = 0x5B3C60;
    constexpr GameAddress kLoadVehicleLine = 0x5B6F30;
    constexpr GameAddress kAddPedModel = 0x4C67A0;
    constexpr GameAddress kGetModelInfoByName = 0x4C5940;
    constexpr GameAddress kSetTexDictionary = 0x4C4B40;
    constexpr GameAddress kSetColModel = 0x4C4BC0;
    constexpr GameAddress kGetPedStatType = 0x6088D0;
    constexpr GameAddress kGetRaceType = 0x5B6D40;

    // Model information
    constexpr GameAddress kModelInfoPointers = 0xA9B0C8;
    constexpr std::uint32_t kModelInfoPointerCount = 20000;

    // Handling, vehicles and sound
    constexpr GameAddress kHandlingConvertUnits = 0x6F5080;
    constexpr GameAddress kVehicleHasSiren = 0x6D8470;
    constexpr GameAddress kGetSoundSettings = 0x4F5C10;
    constexpr GameAddress kSoundSettingsTable = 0x860AF0;
    constexpr GameAddress kLoadCarColours = 0x5B6890;
    constexpr GameAddress kLoadCarUpgrades = 0x5B65A0;
    constexpr GameAddress kDriveTypeQuery1 = 0x6A0480;
    constexpr GameAddress kDriveTypeQuery2 = 0x6A04B0;

    // Kills, track files, user files
    constexpr GameAddress kKillRegistry = 0x43D6E0;
    constexpr GameAddress kReadTrackFileCall = 0x6F5616;
    constexpr GameAddress kUserFilesFolderOperands = 0x74503A;

    // RenderWare and Direct3D
    constexpr GameAddress kD3DDevice = 0xC97C28;
    constexpr GameAddress kRsGlobal = 0xC17040;
    constexpr std::uint32_t kRsGlobalMaximumWidthOffset = 0x4;
    constexpr std::uint32_t kRsGlobalMaximumHeightOffset = 0x8;
    // Pointer to the platform record, whose first field is the main window.
    constexpr std::uint32_t kRsGlobalPlatformOffset = 0x14;
    constexpr GameAddress kSceneCamera = 0xC1703C;
    constexpr GameAddress kCreateCameraCall = 0x5BD626;
}
