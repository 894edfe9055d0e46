#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameStructures.h"

#include <cstdint>
#include <optional>

// What the client asks of the game itself.
class SA
{
public:
    // The game's front-end menu is active.
    static bool IsMenuOpen();

    // The game is being played (not in its menus or loading).
    static bool IsPlaying();

    // The game's main window, as RenderWare's platform record holds it; 0
    // before the game has created it.
    static GameAddress MainWindow();

    // The ped of a player (0 and -1: the local player); 0 when there is none.
    static GameAddress PlayerPed(std::int32_t player);
    // The vehicle a ped sits in: its in-vehicle flag is set and it has a
    // vehicle; else 0.
    static GameAddress PedVehicle(GameAddress ped);
    // Where an entity is: its matrix's position, or without a matrix its
    // placement's.
    static game::Vector3 Position(GameAddress entity);

    // Where the game's camera is and where it looks: the position, and the
    // front and up rows of its matrix. Nothing while it has no matrix.
    struct CameraView
    {
        game::Vector3 position{};
        game::Vector3 front{};
        game::Vector3 up{};
    };
    static std::optional<CameraView> Camera();
};
