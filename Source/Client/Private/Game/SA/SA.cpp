/*
 * Reads game state through fixed descriptors of the game's memory, and calls the game's
 * FindPlayerPed function. Pointer reads that may be zero are checked before they are followed, and
 * 0 or an empty optional stands for "absent".
 */
#include "Client/Private/Game/SA/SA.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/Memory.h"

bool SA::IsMenuOpen()
{
    return game::members::kMenuManagerMenuActive.Read(game::objects::kMenuManager) != 0;
}

bool SA::IsPlaying()
{
    return game::data::kGameState.Read() == game::data::kGameStatePlaying;
}

GameAddress SA::MainWindow()
{
    const GameAddress platform = game::data::kRsGlobal.Read().platform;
    // The platform record is read only once RsGlobal holds a non-zero pointer to it.
    return platform == 0 ? 0 : host::memory::Read<game::PsGlobal>(platform).window;
}

GameAddress SA::PlayerPed(std::int32_t player)
{
    return game::functions::kFindPlayerPed.Call(player);
}

GameAddress SA::PedVehicle(GameAddress ped)
{
    // A ped whose in-vehicle bit is clear yields 0, even when its vehicle field still holds a
    // value.
    if ((game::members::kPedVehicleFlags.Read(ped) & game::members::kPedInVehicleBit) == 0)
    {
        return 0;
    }
    return game::members::kPedVehicle.Read(ped);
}

game::Vector3 SA::Position(GameAddress entity)
{
    if (const GameAddress matrix = game::members::kEntityMatrix.Read(entity); matrix != 0)
    {
        return game::members::kMatrixPosition.Read(matrix);
    }
    return game::members::kEntityPlacementPosition.Read(entity);
}

std::optional<SA::CameraView> SA::Camera()
{
    const GameAddress matrix = game::members::kEntityMatrix.Read(game::objects::kCamera);
    if (matrix == 0)
    {
        return std::nullopt;
    }
    return CameraView{game::members::kMatrixPosition.Read(matrix), game::members::kMatrixFront.Read(matrix),
                      game::members::kMatrixUp.Read(matrix)};
}
