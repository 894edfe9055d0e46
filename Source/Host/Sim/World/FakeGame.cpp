#include "Host/Sim/World/FakeGame.h"

#include "Host/Public/GameAddresses.h"
#include "Host/Public/GameSignatures.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"

namespace host::sim
{
    FakeGame& FakeGame::Instance()
    {
        static FakeGame gameInstance;
        return gameInstance;
    }

    void FakeGame::Install(Callbacks callbacks)
    {
        callbacks_ = std::move(callbacks);
        MapGameMemory();
        DefineFunction<game::signatures::WinMain>(
            game::kWinMain, [this](GameAddress instance, GameAddress previous, GameAddress commandLine, int show) {
                return WinMain(instance, previous, commandLine, show);
            });
        DefineFunction<game::signatures::FrameRoutine>(game::kFrameRoutine, [this] { ++frames_; });
    }

    int FakeGame::WinMain(GameAddress, GameAddress, GameAddress, int)
    {
        trace::Record({{"type", "winmain"}});
        if (callbacks_.createWindow)
        {
            CreateMainWindow();
        }
        if (callbacks_.mainLoop)
        {
            callbacks_.mainLoop();
        }
        return 0;
    }

    void FakeGame::CreateMainWindow()
    {
        // RsGlobal.ps points at the platform record whose first field is the window.
        const GameAddress platform = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        window_ = kMainWindowHandle;
        memory::Write<GameAddress>(platform, window_);
        memory::Write<GameAddress>(game::kRsGlobal + game::kRsGlobalPlatformOffset, platform);
        Process::Current().gameWindow = window_;
        Process::Current().foregroundWindow = window_;
        trace::Record({{"type", "window_created"}, {"hwnd", window_}});
        if (callbacks_.windowCreated)
        {
            callbacks_.windowCreated(window_);
        }
    }
}
