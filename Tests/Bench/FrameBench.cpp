// What the client adds to every game frame: the game's BeginScene, EndScene
// and Present through the proxy, with a Dear ImGui frame begun and drawn and
// four idle layers, against the same calls on the game's own device.
#include "Ratios.h"
#include "TakenOverGame.h"

#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Rendering/RenderingManager.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
    class IdleLayer : public IRenderingLayer
    {
    };

    // Four idle layers join the game's taken-over device once.
    TakenOverGame& Game()
    {
        static std::array<IdleLayer, 4> layers;
        static TakenOverGame& game = [] () -> TakenOverGame& {
            TakenOverGame& taken = TakenOverGame::Get();
            for (IdleLayer& layer : layers)
            {
                Singleton<RenderingManager>::Get().AddLayer(&layer, 0);
            }
            return taken;
        }();
        return game;
    }

    void BM_FrameThroughTheClient(benchmark::State& state)
    {
        const GameAddress proxy = Game().Proxy();
        for (auto _ : state)
        {
            TakenOverGame::Frame(proxy);
        }
    }

    void BM_FrameOnTheGamesDevice(benchmark::State& state)
    {
        const GameAddress device = Game().Device();
        for (auto _ : state)
        {
            TakenOverGame::Frame(device);
        }
    }
}

BENCHMARK(BM_FrameThroughTheClient);
BENCHMARK(BM_FrameOnTheGamesDevice);

static RegisterRatio frame{"Game frame with the client (Dear ImGui frame, 4 idle layers) vs the game's device alone",
                           "BM_FrameThroughTheClient", "BM_FrameOnTheGamesDevice"};
