/*
 * Places two SA:MP game-object functions that only record their calls in the trace and keep no
 * state. Then points the game global at a newly allocated 0x400-byte object.
 */
#include "Host/Sim/World/FakeSampGame.h"

#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"

namespace host::sim
{
    namespace
    {
        constexpr std::size_t kGameObjectSize = 0x400;
    }

    FakeSampGame& FakeSampGame::Instance()
    {
        static FakeSampGame game;
        return game;
    }

    void FakeSampGame::Define(const samp::Module& module)
    {
        DefineFunction(samp::functions::kGameSetCursorMode.Resolve(module),
                       [](GameAddress, std::int32_t mode, std::int32_t hide) {
                           // Any nonzero hide value is recorded as true.
                           trace::Record({{"type", "samp_cursor"}, {"mode", mode}, {"hide", hide != 0}});
                       });
        DefineFunction(samp::functions::kGameEnablePlayerInput.Resolve(module),
                       [](GameAddress) { trace::Record({{"type", "samp_player_input"}}); });
        samp::globals::kGame.Resolve(module).Write(AllocateObject(kGameObjectSize));
    }
}
