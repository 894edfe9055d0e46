/*
 * A single constexpr table of RPC identifiers and names serves both the names in log lines and the
 * enum of RPCs the client handles. RpcIdNamed searches the table during compilation, so every
 * RpcId value comes from the table, and a misspelt name stops the build instead of giving a wrong
 * number. RpcName searches the same table at run time by binary search. That search relies on
 * identifiers strictly ascending, which is checked at build time.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SA:MP 0.3.7's RPC identifiers and their names: one table, from which the
// names in log lines and the identifiers the client handles are both taken.
//
//     RpcName(134)   // "RPC_ScrShowTextDraw"
//     RpcName(200)   // "(SampRPC)200": the identifier has no entry
//     RpcId::ScrShowTextDraw == RpcIdNamed("RPC_ScrShowTextDraw")
namespace samp::messages
{
    // Both members are literal types, which lets the array be constexpr and be searched during
    // constant evaluation.
    struct RpcEntry
    {
        // Unique and ascending across the table; gaps such as 48 and 49 are identifiers with no
        // name, which RpcName reports as "(SampRPC)" and the number.
        std::uint8_t id;
        // RpcIdNamed compares this exactly and case-sensitively, so lookups must include the
        // "RPC_" prefix.
        std::string_view name;
    };

    // Ordered by identifier.
    inline constexpr std::array<RpcEntry, 139> kRpcNames{{
        {11, "RPC_ScrSetPlayerName"},
        {12, "RPC_ScrSetPlayerPos"},
        {13, "RPC_ScrSetPlayerPosFindZ"},
        {14, "RPC_ScrSetPlayerHealth"},
        {15, "RPC_ScrTogglePlayerControllable"},
        {16, "RPC_ScrPlaySound"},
        {17, "RPC_ScrSetPlayerWorldBounds"},
        {18, "RPC_ScrGivePlayerMoney"},
        {19, "RPC_ScrSetPlayerFacingAngle"},
        {20, "RPC_ScrResetPlayerMoney"},
        {21, "RPC_ScrResetPlayerWeapons"},
        {22, "RPC_ScrGivePlayerWeapon"},
        {23, "RPC_ClickPlayer"},
        {24, "RPC_ScrSetVehicleParamsEx"},
        {25, "RPC_ClientJoin"},
        {26, "RPC_EnterVehicle"},
        {27, "RPC_EnterEditObject"},
        {28, "RPC_ScrCancelEdit"},
        {29, "RPC_ScrSetPlayerTime"},
        {30, "RPC_ScrToggleClock"},
        {31, "RPC_ScriptCash"},
        {32, "RPC_ScrWorldPlayerAdd"},
        {33, "RPC_ScrSetPlayerShopName"},
        {34, "RPC_ScrSetPlayerSkillLevel"},
        {35, "RPC_ScrSetPlayerDrunkLevel"},
        {36, "RPC_ScrCreate3DTextLabel"},
        {37, "RPC_ScrDisableCheckpoint"},
        {38, "RPC_ScrSetRaceCheckpoint"},
        {39, "RPC_ScrDisableRaceCheckpoint"},
        {40, "RPC_ScrGameModeRestart"},
        {41, "RPC_ScrPlayAudioStream"},
        {42, "RPC_ScrStopAudioStream"},
        {43, "RPC_ScrRemoveBuildingForPlayer"},
        {44, "RPC_ScrCreateObject"},
        {45, "RPC_ScrSetObjectPos"},
        {46, "RPC_ScrSetObjectRot"},
        {47, "RPC_ScrDestroyObject"},
        {50, "RPC_ServerCommand"},
        {52, "RPC_Spawn"},
        {53, "RPC_Death"},
        {54, "RPC_NPCJoin"},
        {55, "RPC_ScrDeathMessage"},
        {56, "RPC_ScrSetPlayerMapIcon"},
        {57, "RPC_ScrRemoveVehicleComponent"},
        {58, "RPC_ScrUpdate3DTextLabel"},
        {59, "RPC_ScrChatBubble"},
        {60, "RPC_ScrSetIngameTimer"},
        {61, "RPC_ScrShowDialog"},
        {62, "RPC_DialogResponse"},
        {63, "RPC_ScrDestroyPickup"},
        {65, "RPC_ScrLinkVehicleToInterior"},
        {66, "RPC_ScrSetPlayerArmour"},
        {67, "RPC_ScrSetPlayerArmedWeapon"},
        {68, "RPC_ScrSetSpawnInfo"},
        {69, "RPC_ScrSetPlayerTeam"},
        {70, "RPC_ScrPutPlayerInVehicle"},
        {71, "RPC_ScrRemovePlayerFromVehicle"},
        {72, "RPC_ScrSetPlayerColor"},
        {73, "RPC_ScrDisplayGameText"},
        {74, "RPC_ScrForceClassSelection"},
        {75, "RPC_ScrAttachObjectToPlayer"},
        {76, "RPC_ScrInitMenu"},
        {77, "RPC_ScrShowMenu"},
        {78, "RPC_ScrHideMenu"},
        {79, "RPC_ScrCreateExplosion"},
        {80, "RPC_ScrShowPlayerNameTagForPlayer"},
        {81, "RPC_ScrAttachCameraToObject"},
        {82, "RPC_ScrInterpolateCamera"},
        {83, "RPC_ClickTextDraw"},
        {84, "RPC_ScrSetObjectMaterial"},
        {85, "RPC_ScrGangZoneStopFlash"},
        {86, "RPC_ScrApplyAnimation"},
        {87, "RPC_ScrClearAnimations"},
        {88, "RPC_ScrSetPlayerSpecialAction"},
        {89, "RPC_ScrSetPlayerFightingStyle"},
        {90, "RPC_ScrSetPlayerVelocity"},
        {91, "RPC_ScrSetVehicleVelocity"},
        {93, "RPC_ScrClientMessage"},
        {94, "RPC_ScrSetWorldTime"},
        {95, "RPC_ScrCreatePickup"},
        {96, "RPC_ScmEvent"},
        {97, "RPC_WeaponPickupDestroy"},
        {99, "RPC_ScrMoveObject"},
        {101, "RPC_Chat"},
        {102, "RPC_SrvNetStats"},
        {103, "RPC_ClientCheck"},
        {104, "RPC_ScrEnableStuntBonusForPlayer"},
        {105, "RPC_ScrTextDrawSetString"},
        {106, "RPC_DamageVehicle"},
        {107, "RPC_ScrSetCheckpoint"},
        {108, "RPC_ScrGangZoneCreate"},
        {112, "RPC_ScrPlayCrimeReport"},
        {113, "RPC_ScrSetPlayerAttachedObject"},
        {115, "RPC_GiveTakeDamage"},
        {116, "RPC_EditAttachedObject"},
        {117, "RPC_EditObject"},
        {118, "RPC_SetInteriorId"},
        {119, "RPC_MapMarker"},
        {120, "RPC_ScrGangZoneDestroy"},
        {121, "RPC_ScrGangZoneFlash"},
        {122, "RPC_ScrStopObject"},
        {123, "RPC_ScrSetNumberPlate"},
        {124, "RPC_ScrTogglePlayerSpectating"},
        {126, "RPC_ScrPlayerSpectatePlayer"},
        {127, "RPC_ScrPlayerSpectateVehicle"},
        {128, "RPC_RequestClass"},
        {129, "RPC_RequestSpawn"},
        {131, "RPC_PickedUpPickup"},
        {132, "RPC_MenuSelect"},
        {133, "RPC_ScrSetPlayerWantedLevel"},
        {134, "RPC_ScrShowTextDraw"},
        {135, "RPC_ScrTextDrawHideForPlayer"},
        {136, "RPC_VehicleDestroyed"},
        {137, "RPC_ScrServerJoin"},
        {138, "RPC_ScrServerQuit"},
        {139, "RPC_ScrInitGame"},
        {140, "RPC_MenuQuit"},
        {144, "RPC_ScrRemovePlayerMapIcon"},
        {145, "RPC_ScrSetPlayerAmmo"},
        {146, "RPC_ScrSetGravity"},
        {147, "RPC_ScrSetVehicleHealth"},
        {148, "RPC_ScrAttachTrailerToVehicle"},
        {149, "RPC_ScrDetachTrailerFromVehicle"},
        {152, "RPC_ScrSetWeather"},
        {153, "RPC_ScrSetPlayerSkin"},
        {154, "RPC_ExitVehicle"},
        {155, "RPC_UpdateScoresPingsIPs"},
        {156, "RPC_ScrSetPlayerInterior"},
        {157, "RPC_ScrSetPlayerCameraPos"},
        {158, "RPC_ScrSetPlayerCameraLookAt"},
        {159, "RPC_ScrSetVehiclePos"},
        {160, "RPC_ScrSetVehicleZAngle"},
        {161, "RPC_ScrSetVehicleParamsForPlayer"},
        {162, "RPC_ScrSetCameraBehindPlayer"},
        {163, "RPC_ScrWorldPlayerRemove"},
        {164, "RPC_ScrWorldVehicleAdd"},
        {165, "RPC_ScrWorldVehicleRemove"},
        {166, "RPC_ScrWorldPlayerDeath"},
        {173, "RPC_ScrApplyActorAnimation"},
    }};

    // The identifier of the entry named `name`; a name without an entry does
    // not compile.
    consteval std::uint8_t RpcIdNamed(std::string_view name)
    {
        // A linear scan, run only during compilation; the first entry whose name matches decides
        // the result, and names are not checked for uniqueness the way identifiers are.
        for (const RpcEntry& entry : kRpcNames)
        {
            if (entry.name == name)
            {
                return entry.id;
            }
        }
        // A throw reached during constant evaluation is not a constant expression, so any call
        // with an unknown name fails to compile rather than throwing at run time.
        throw "no RPC of that name";
    }

    // The RPCs the client reads or rewrites.
    enum class RpcId : std::uint8_t
    {
        // Each value is worked out from the table at compile time: ScrGivePlayerMoney is 18 and
        // ScrResetPlayerMoney 20. Renaming either entry in the table without changing these
        // strings breaks the build.
        ScrGivePlayerMoney = RpcIdNamed("RPC_ScrGivePlayerMoney"),
        ScrResetPlayerMoney = RpcIdNamed("RPC_ScrResetPlayerMoney"),
        // ClientJoin resolves to 25 and ScrWorldPlayerAdd to 32. Enumerators need not follow table
        // order, since each value comes from its own lookup.
        ClientJoin = RpcIdNamed("RPC_ClientJoin"),
        ScrWorldPlayerAdd = RpcIdNamed("RPC_ScrWorldPlayerAdd"),
        ScrSetPlayerWantedLevel = RpcIdNamed("RPC_ScrSetPlayerWantedLevel"),
        ScrShowTextDraw = RpcIdNamed("RPC_ScrShowTextDraw"),
        // ScrServerJoin, ScrServerQuit and ScrInitGame resolve to 137, 138 and 139, the
        // identifiers that come right after ScrShowTextDraw's 134, 135 and 136 in the table.
        ScrServerJoin = RpcIdNamed("RPC_ScrServerJoin"),
        ScrServerQuit = RpcIdNamed("RPC_ScrServerQuit"),
        ScrInitGame = RpcIdNamed("RPC_ScrInitGame"),
        // Resolves to 164, the highest identifier among the handled RPCs; an enum with underlying
        // type uint8_t holds any table identifier.
        ScrWorldVehicleAdd = RpcIdNamed("RPC_ScrWorldVehicleAdd"),
    };

    // The entry's name, or "(SampRPC)" and the identifier in decimal when it
    // has none.
    std::string RpcName(std::uint8_t id);
}
