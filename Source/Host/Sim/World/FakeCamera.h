#pragma once

#include "Host/Public/GameStructures.h"

// The game's camera (CCamera at its fixed address) in the simulated game: a
// placeable whose matrix says where the player's view is and where it looks.
namespace host::sim
{
    class FakeCamera
    {
    public:
        struct View
        {
            game::Vector3 position{0.0f, 0.0f, 0.0f};
            game::Vector3 front{0.0f, 1.0f, 0.0f};
            game::Vector3 up{0.0f, 0.0f, 1.0f};
        };

        static FakeCamera& Instance();

        // Gives the camera its matrix, at the origin looking along +y with +z up.
        void Install();
        // Moves and turns it; the right axis follows (front x up).
        void Set(const View& view);
    };
}
