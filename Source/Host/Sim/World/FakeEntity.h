#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameStructures.h"

// What the entities of the simulated world share: a position that lies in the
// entity's matrix when it has one, and in its placement otherwise. As in the
// game, the one not in use keeps whatever it held last.
namespace host::sim::entity
{
    // A matrix in game memory with identity axes, at the origin.
    GameAddress CreateMatrix();

    // The entity's position: its matrix's, or its placement's without one.
    game::Vector3 Position(GameAddress entity);
    void SetPosition(GameAddress entity, const game::Vector3& position);

    // The entity takes `matrix`, which gets the entity's position; with 0 it
    // gives its matrix up and the position goes back to the placement.
    void SetMatrix(GameAddress entity, GameAddress matrix);
}
