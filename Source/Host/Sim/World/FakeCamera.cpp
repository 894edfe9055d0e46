/*
 * Gives the game's camera object, at its fixed address, a matrix of its own in game memory.
 * Install allocates that matrix and sets the default view. Set rewrites the matrix's axes and
 * position. Set reads the matrix pointer from the camera, so it needs Install to have run first.
 */
#include "Host/Sim/World/FakeCamera.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeEntity.h"

namespace host::sim
{
    namespace
    {
        constexpr std::uint32_t kRightAxis = 0x0;

        game::Vector3 Cross(const game::Vector3& a, const game::Vector3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
    }

    FakeCamera& FakeCamera::Instance()
    {
        static FakeCamera camera;
        return camera;
    }

    void FakeCamera::Install()
    {
        game::members::kEntityMatrix.Write(game::objects::kCamera, entity::CreateMatrix());
        Set(View{});
    }

    void FakeCamera::Set(const View& view)
    {
        const GameAddress matrix = game::members::kEntityMatrix.Read(game::objects::kCamera);
        // The right axis is front x up: the default front (0,1,0) and up (0,0,1) give (1,0,0).
        memory::Write(matrix + kRightAxis, Cross(view.front, view.up));
        game::members::kMatrixFront.Write(matrix, view.front);
        game::members::kMatrixUp.Write(matrix, view.up);
        game::members::kMatrixPosition.Write(matrix, view.position);
    }
}
