// What the client adds to every game frame: the game's BeginScene, EndScene
// and Present through the proxy, with a Dear ImGui frame begun and drawn and
// four idle layers, against the same calls on the game's own device.
#include "Ratios.h"

#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeRenderWare.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace
{
    void Frame(GameAddress device)
    {
        host::d3d9::slots::kBeginScene.Call(device);
        host::d3d9::slots::kEndScene.Call(device);
        host::d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u);
    }

    class IdleLayer : public IRenderingLayer
    {
    };

    // The simulated game with its device taken over by the client, as after
    // RenderWare's initialisation.
    class TakenOverGame
    {
    public:
        TakenOverGame()
        {
            const std::filesystem::path data = dir_.Path() / "VELMORA" / "data";
            std::filesystem::create_directories(data);
            std::ofstream(data / "fonts.cfg") << "Default=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n";
            host::sim::MapGameMemory();
            host::sim::AddModule(u"gta_sa.exe", game::kImageBase, 0x1000, dir_.Path() / "gta_sa.exe");
            host::sim::FakeRenderWare::Instance().Install();
            // The platform record that holds the game's window.
            game::RsGlobal skeleton = game::data::kRsGlobal.Read();
            skeleton.platform = host::memory::Allocate(sizeof(game::PsGlobal), host::memory::kReadWrite);
            host::memory::Write(skeleton.platform, game::PsGlobal{0x000B0010, game::kImageBase});
            game::data::kRsGlobal.Write(skeleton);
            Singleton<RenderingManager>::Initialize();
            game::functions::kInitialiseRenderWare.Call();
            for (IdleLayer& layer : layers_)
            {
                Singleton<RenderingManager>::Get().AddLayer(&layer, 0);
            }
            // The first frames build the font atlas and the renderer's
            // objects; a game pays for them once.
            for (int i = 0; i < 3; ++i)
            {
                Frame(Proxy());
            }
        }

        GameAddress Proxy() const
        {
            return game::data::kD3DDevice.Read();
        }
        GameAddress Device() const
        {
            return Singleton<RenderingManager>::Get().Device();
        }

    private:
        LogCapture log_;
        TempDir dir_;
        std::array<IdleLayer, 4> layers_;
    };

    TakenOverGame& Game()
    {
        static TakenOverGame game;
        return game;
    }

    void BM_FrameThroughTheClient(benchmark::State& state)
    {
        const GameAddress proxy = Game().Proxy();
        for (auto _ : state)
        {
            Frame(proxy);
        }
    }

    void BM_FrameOnTheGamesDevice(benchmark::State& state)
    {
        const GameAddress device = Game().Device();
        for (auto _ : state)
        {
            Frame(device);
        }
    }
}

BENCHMARK(BM_FrameThroughTheClient);
BENCHMARK(BM_FrameOnTheGamesDevice);

static RegisterRatio frame{"Game frame with the client (Dear ImGui frame, 4 idle layers) vs the game's device alone",
                           "BM_FrameThroughTheClient", "BM_FrameOnTheGamesDevice"};
