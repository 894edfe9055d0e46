/*
 * Reads and moves entity positions in game memory. CreateMatrix allocates a matrix and writes
 * identity axes into it. Position and SetPosition use the matrix when the entity's matrix pointer
 * is nonzero, and the placement otherwise. SetMatrix keeps the entity in place while it switches
 * between the two.
 */
#include "Host/Sim/World/FakeEntity.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/GameMemory.h"

namespace host::sim::entity
{
    namespace
    {
        // The game's matrix: right, forward and up axes, then the position,
        // each a vector padded to 16 bytes, then what it is attached to.
        constexpr std::size_t kMatrixSize = 0x48;
        constexpr std::uint32_t kRightAxis = 0x0;
        constexpr std::uint32_t kForwardAxis = 0x10;
        constexpr std::uint32_t kUpAxis = 0x20;
    }

    GameAddress CreateMatrix()
    {
        // Only the three axes are written here; the position and the rest of the block keep
        // whatever AllocateObject gave them.
        const GameAddress matrix = AllocateObject(kMatrixSize);
        memory::Write(matrix + kRightAxis, game::Vector3{1.0f, 0.0f, 0.0f});
        memory::Write(matrix + kForwardAxis, game::Vector3{0.0f, 1.0f, 0.0f});
        memory::Write(matrix + kUpAxis, game::Vector3{0.0f, 0.0f, 1.0f});
        return matrix;
    }

    game::Vector3 Position(GameAddress entity)
    {
        const GameAddress matrix = game::members::kEntityMatrix.Read(entity);
        // The matrix pointer alone decides which copy of the position is read; the other copy may
        // be stale.
        return matrix != 0 ? game::members::kMatrixPosition.Read(matrix)
                           : game::members::kEntityPlacementPosition.Read(entity);
    }

    void SetPosition(GameAddress entity, const game::Vector3& position)
    {
        const GameAddress matrix = game::members::kEntityMatrix.Read(entity);
        if (matrix != 0)
        {
            game::members::kMatrixPosition.Write(matrix, position);
        }
        else
        {
            game::members::kEntityPlacementPosition.Write(entity, position);
        }
    }

    void SetMatrix(GameAddress entity, GameAddress matrix)
    {
        // The position is read before the pointer changes. Taking a matrix copies the placement's
        // position into it; giving it up (0) writes the matrix's position back into the placement.
        const game::Vector3 position = Position(entity);
        game::members::kEntityMatrix.Write(entity, matrix);
        SetPosition(entity, position);
    }
}
