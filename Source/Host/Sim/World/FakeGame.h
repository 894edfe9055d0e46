#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <functional>

// The simulated game executable: WinMain, the frame routine, the main window
// and the RenderWare globals that hold it.
namespace host::sim
{
    class FakeGame
    {
    public:
        struct Callbacks
        {
            // The game has created its main window.
            std::function<void(GameAddress window)> windowCreated;
            bool createWindow = true;
            // The body of the game's main loop: runs the scenario.
            std::function<void()> mainLoop;
        };

        static FakeGame& Instance();

        // Maps the image and places the game's functions at their addresses.
        void Install(Callbacks callbacks);

        // What the game's frame routine has run so far.
        std::uint64_t FramesRun() const noexcept
        {
            return frames_;
        }

        GameAddress MainWindow() const noexcept
        {
            return window_;
        }

        static constexpr GameAddress kMainWindowHandle = 0x000B0010;
        static constexpr GameAddress kOtherWindowHandle = 0x000C0020;

    private:
        int WinMain(GameAddress instance, GameAddress previous, GameAddress commandLine, int show);
        void CreateMainWindow();

        Callbacks callbacks_;
        std::uint64_t frames_ = 0;
        GameAddress window_ = 0;
    };
}
