/*
 * Starts the simulated game and draws its frames. Install must run first: it maps memory, installs
 * the fake subsystems in a fixed order, lays out the call bytes, and places WinMain and the frame
 * routine at their addresses. WinMain, reached through its address, creates the window through the
 * call site, initialises RenderWare, reads the handling file and game data, and then hands control
 * to the scenario's main loop. RenderFrame draws each frame through whatever device pointer the
 * game data holds. The callbacks, the frame count, the window and the loading flag are the state
 * these share.
 */
#include "Host/Sim/World/FakeGame.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/GameStructures.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/DeviceMethods.h"
#include "Host/Public/SystemFunction.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakePlayerPed.h"
#include "Host/Sim/World/FakeCamera.h"
#include "Host/Sim/World/FakeModelStores.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Host/Sim/World/FakeKills.h"
#include "Host/Sim/World/FakeModels.h"
#include "Host/Sim/World/FakePatchSites.h"
#include "Host/Sim/World/FakeRadar.h"
#include "Host/Sim/World/FakeRakClient.h"
#include "Host/Sim/World/FakeTrackFile.h"
#include "Host/Sim/World/FakeRenderWare.h"
#include "Host/Sim/World/FakeRenderWareImages.h"
#include "Host/Sim/World/FakeSampChat.h"
#include "Host/Sim/World/FakeUser32.h"
#include "Host/Sim/World/FakeVehicle.h"
#include "Host/Sim/World/FakeWorld.h"
#include "Host/Sim/World/Process.h"

#include <array>
#include <cstring>

namespace host::sim
{
    namespace
    {
        constexpr std::string_view kWindowClass = "Grand theft auto San Andreas";
        constexpr std::string_view kWindowTitle = "GTA: San Andreas";
        constexpr std::uint32_t kWindowStyle = 0x80000000; // WS_POPUP
    }

    FakeGame& FakeGame::Instance()
    {
        static FakeGame gameInstance;
        return gameInstance;
    }

    void FakeGame::Install(Callbacks callbacks)
    {
        // The callbacks are stored first, because WinMain reads them later.
        callbacks_ = std::move(callbacks);
        // Memory is mapped before anything else, since every install after it writes into game
        // memory.
        MapGameMemory();
        InstallUser32();
        InstallRenderWareImages();
        LayOutCode();
        FakeRenderWare::Instance().Install();
        // The game's state is there before the DLL starts.
        game::data::kGameState.Write(Process::Current().Config().gameState);
        FakePlayerPed::Instance().Install();
        FakeVehicle::Instance().Install();
        InstallWorldQueries();
        FakeRadar::Instance().Install();
        FakeCamera::Instance().Install();
        FakeModelStores::Instance().Install();
        FakeModels::Instance().Install();
        FakeHandling::Instance().Install();
        FakeKills::Instance().Install();
        FakeTrackFile::Instance().Install();
        LayOutGamePatchSites();
        DefineFunction(game::functions::kWinMain,
                       [this](GameAddress instance, GameAddress previous, GameAddress commandLine, int show) {
                           return WinMain(instance, previous, commandLine, show);
                       });
        // The frame routine only counts its runs, which FramesRun reports; drawing happens
        // separately in RenderFrame.
        DefineFunction(game::functions::kFrameRoutine, [this] { ++frames_; });
    }

    void FakeGame::LayOutCode()
    {
        // The loader binds the game's import of CreateWindowExA ...
        const auto createWindow = winapi::kCreateWindowExA.Resolve();
        // An import that cannot be resolved leaves 0 in the slot.
        memory::Write<GameAddress>(kCreateWindowExAImport, createWindow ? createWindow->address : 0);
        // ... which the window creation calls through: call dword ptr [import].
        std::array<std::uint8_t, opcodes::kCallThroughMemoryLength> call{opcodes::kIndirectGroup,
                                                                          opcodes::kCallThroughMemory};
        // The slot's address is the instruction's operand, so FollowCallSite reads the target from
        // the slot at call time. A rewritten slot, or rewritten bytes, are followed.
        std::memcpy(call.data() + 2, &kCreateWindowExAImport, sizeof(GameAddress));
        WriteCode(game::sites::kCreateMainWindow.address, call);
    }

    int FakeGame::WinMain(GameAddress, GameAddress, GameAddress, int)
    {
        trace::Record({{"type", "winmain"}});
        // The game's user-files folder below the Documents folder.
        trace::Record({{"type", "user_files"}, {"folder", UserFilesFolderText()}});
        // With createWindow off, the window and RenderWare are skipped, but the handling file and
        // game data are still read.
        if (callbacks_.createWindow)
        {
            // An early return of 0 also means the scenario's main loop never runs.
            if (!CreateMainWindow())
            {
                // The game cannot go on without its window ...
                return 0;
            }
            // ... nor without RenderWare and its device (called through the
            // address, where the client hooks it).
            if (!game::functions::kInitialiseRenderWare.Call())
            {
                return 0;
            }
        }
        // The game reads its handling file, then its archives and data
        // files, before its first frame.
        const std::size_t handlingLines = FakeHandling::Instance().ReadHandlingFile();
        trace::Record({{"type", "handling_file"}, {"lines", handlingLines}});
        FakeModels::Instance().LoadGameData();
        if (callbacks_.mainLoop)
        {
            callbacks_.mainLoop();
        }
        // WinMain returns 0 whether or not the main loop ran.
        return 0;
    }

    bool FakeGame::CreateMainWindow()
    {
        // RsGlobal.ps points at the platform record, which holds the window.
        const GameAddress platform = memory::Allocate(sizeof(game::PsGlobal), memory::kReadWrite);
        game::RsGlobal skeleton = game::data::kRsGlobal.Read();
        skeleton.platform = platform;
        game::data::kRsGlobal.Write(skeleton);

        const GameAddress className = memory::AllocateText(kWindowClass);
        const GameAddress title = memory::AllocateText(kWindowTitle);
        const Screen& screen = Process::Current().Config().screen;
        // The arguments follow CreateWindowExA's order: no extended style, the class and title
        // texts, the popup style, position 0,0, the configured screen size, no parent or menu, the
        // image base as the instance, and no parameter. The call runs through the call site, so a
        // client's change to that site takes the call.
        window_ = RunCallSite(game::sites::kCreateMainWindow, 0u, className, title, kWindowStyle, 0, 0,
                              static_cast<std::int32_t>(screen.width), static_cast<std::int32_t>(screen.height), 0u,
                              0u, game::kImageBase, 0u);
        // A window handle of 0 means creation failed.
        if (window_ == 0)
        {
            trace::Record({{"type", "window_failed"}});
            return false;
        }
        // The record is read back and only its window and instance change, so its other fields
        // keep their values.
        game::PsGlobal platformRecord = memory::Read<game::PsGlobal>(platform);
        platformRecord.window = window_;
        platformRecord.instance = game::kImageBase;
        memory::Write(platform, platformRecord);

        // The window is also stored on the process, beside window_.
        Process::Current().gameWindow = window_;
        trace::Record({{"type", "window_created"}, {"hwnd", window_}});
        return true;
    }

    void FakeGame::SetMenuOpen(bool open)
    {
        // The menu flag is written as 1 or 0.
        game::members::kMenuManagerMenuActive.Write(game::objects::kMenuManager, open ? 1 : 0);
        trace::Record({{"type", "menu"}, {"open", open}});
    }

    void FakeGame::SetGameState(std::uint32_t state)
    {
        game::data::kGameState.Write(state);
        trace::Record({{"type", "game_state"}, {"state", state}});
    }

    void FakeGame::SetLoading(float progress)
    {
        game::data::kLoadingProgress.Write(progress);
        // Until StopLoading, loading_ makes RenderFrame draw the loading screen and bar.
        // StopLoading leaves the progress value as it is.
        loading_ = true;
        trace::Record({{"type", "loading"}, {"loading", true}, {"progress", progress}});
    }

    void FakeGame::StopLoading()
    {
        loading_ = false;
        trace::Record({{"type", "loading"}, {"loading", false}});
    }

    void FakeGame::RenderFrame()
    {
        // SA:MP takes what the server answered since the last frame.
        if (FakeRakClient::Instance().Interface() != 0)
        {
            FakeRakClient::Instance().ReceiveInFrame();
        }
        // Whatever the game keeps as its device: its own, or what replaced it.
        const GameAddress device = game::data::kD3DDevice.Read();
        // Without a device, nothing is cleared, drawn or presented, but the receive above has
        // already happened.
        if (device == 0)
        {
            return;
        }
        using Clear = com::DeviceMethod<43>;
        // Alpha is forced to 0xFF: a configured background of 0x336699 clears to 0xFF336699.
        const std::uint32_t background = 0xFF000000 | Process::Current().Config().screen.background;
        // Clear is slot 43 of the device's table. It is called with no rectangles, the target
        // flag, the background colour, depth 1.0 and stencil 0.
        code::CallMethod<Clear::Sig>(device, 43, 0u, 0u, d3d9_codes::kClearTarget, background, 1.0f, 0u);
        // The scene is drawn only when BeginScene succeeds, but Present runs in either case.
        if (!d3d9::Failed(d3d9::slots::kBeginScene.Call(device)))
        {
            if (loading_)
            {
                // The loading screen comes first, then the bar, and both come before the radar and
                // the chat.
                game::functions::kLoadingScreenDraw.Call();
                game::functions::kLoadingBarDraw.Call();
            }
            // The game's HUD: the radar.
            FakeRadar::Instance().DrawInFrame();
            // SA:MP draws its chat window here, inside the game's scene.
            FakeSampChat::Instance().DrawInFrame();
            d3d9::slots::kEndScene.Call(device);
        }
        d3d9::slots::kPresent.Call(device, 0u, 0u, 0u, 0u);
    }
}
