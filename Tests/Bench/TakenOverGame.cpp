/*
 * Builds, once per program, a simulated game whose Direct3D device the client has taken over, and
 * drives frames through it. The constructor writes a font list into a temporary folder, maps game
 * memory and registers the game module. It then installs the fake RenderWare and gives the
 * skeleton record a platform record holding a window. Finally it starts the rendering manager,
 * calls the game's RenderWare initialisation and draws three warm-up frames. Each Frame calls the
 * device's BeginScene, EndScene and Present slots in that order.
 */
#include "TakenOverGame.h"

#include "Client/Private/Rendering/RenderingManager.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/FakeRenderWare.h"

#include <filesystem>
#include <fstream>

TakenOverGame& TakenOverGame::Get()
{
    // A function-local static, built on the first Get and shared by every later caller.
    static TakenOverGame game;
    return game;
}

TakenOverGame::TakenOverGame()
{
    const std::filesystem::path data = dir_.Path() / "VELMORA" / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "fonts.cfg") << "Default=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
                                         "Chat=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf\n";
    // Game memory must be mapped before the module is added and before any game record is read or
    // written.
    host::sim::MapGameMemory();
    host::sim::AddModule(u"gta_sa.exe", game::kImageBase, 0x1000, dir_.Path() / "gta_sa.exe");
    host::sim::FakeRenderWare::Instance().Install();
    // The platform record that holds the game's window.
    game::RsGlobal skeleton = game::data::kRsGlobal.Read();
    // The platform pointer is filled in with freshly allocated game memory before the record is
    // written back.
    skeleton.platform = host::memory::Allocate(sizeof(game::PsGlobal), host::memory::kReadWrite);
    game::PsGlobal platform{};
    platform.window = 0x000B0010;
    platform.instance = game::kImageBase;
    host::memory::Write(skeleton.platform, platform);
    game::data::kRsGlobal.Write(skeleton);
    Singleton<RenderingManager>::Initialize();
    game::functions::kInitialiseRenderWare.Call();
    // The first frames build the font atlas and the renderer's objects; a
    // game pays for them once.
    for (int i = 0; i < 3; ++i)
    {
        Frame(Proxy());
    }
}

GameAddress TakenOverGame::Proxy() const
{
    // This is the device address stored in game memory, the one the game itself calls. Device
    // gives the one the rendering manager reports.
    return game::data::kD3DDevice.Read();
}

GameAddress TakenOverGame::Device() const
{
    return Singleton<RenderingManager>::Get().Device();
}

void TakenOverGame::Frame(GameAddress device)
{
    BeginScene(device);
    EndAndPresent(device);
}

void TakenOverGame::BeginScene(GameAddress device)
{
    host::d3d9::slots::kBeginScene.Call(device);
}

void TakenOverGame::EndAndPresent(GameAddress device)
{
    host::d3d9::slots::kEndScene.Call(device);
    host::d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u);
}
