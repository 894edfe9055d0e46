#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <functional>

// The simulated game executable: WinMain, the frame routine, the main window
// and the RenderWare globals that hold it, RenderWare's initialisation and
// the frames drawn through the device, the game state, the menu manager, the
// world (the player, a vehicle, the radar), and the code bytes of the call
// sites the client patches.
namespace host::sim
{
    class FakeGame
    {
    public:
        struct Callbacks
        {
            bool createWindow = true;
            // The body of the game's main loop: runs the scenario.
            std::function<void()> mainLoop;
        };

        static FakeGame& Instance();

        // Maps the image, binds its imports, lays out the bytes of its call
        // sites and places the game's functions at their addresses.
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

        // The front-end menu is (not) active.
        void SetMenuOpen(bool open);

        // The game's state (9: playing).
        void SetGameState(std::uint32_t state);

        // The game is loading, at `progress` percent, or no longer loading.
        void SetLoading(float progress);
        void StopLoading();

        // What the game draws after each run of its frame routine, all
        // through the device pointer it keeps: clear, scene, present.
        void RenderFrame();

        static constexpr GameAddress kOtherWindowHandle = 0x000C0020;

        // The game's import address table entry of CreateWindowExA, through
        // which its window creation calls.
        static constexpr GameAddress kCreateWindowExAImport = 0x8581C4;

    private:
        int WinMain(GameAddress instance, GameAddress previous, GameAddress commandLine, int show);
        void LayOutCode();
        bool CreateMainWindow();

        Callbacks callbacks_;
        std::uint64_t frames_ = 0;
        GameAddress window_ = 0;
        bool loading_ = false;
    };
}
