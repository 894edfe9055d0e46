#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameDescriptors.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <ctime>

namespace host::sim
{
    // What the game shows and how.
    // What RenderWare's camera creation makes: each part can be missing.
    struct CameraSetup
    {
        bool created = true;
        bool parent = true;
        bool frameBuffer = true;
        bool frameBufferParent = true;
        bool zBuffer = true;
        bool zBufferParent = true;
    };

    struct Screen
    {
        // The window's size, RenderWare's largest size and the device's back
        // buffer.
        std::uint32_t width = 640;
        std::uint32_t height = 480;
        // What every frame is cleared to, 0xRRGGBB.
        std::uint32_t background = 0x181C24;
        // RenderWare's initialisation fails (the game then gives up).
        bool renderWareFails = false;
        // What the camera the game makes while RenderWare starts has.
        CameraSetup camera;
        // Record what Dear ImGui draws: each draw command and text item.
        bool traceDraw = false;
    };

    // GetKeyboardLayout's answer for US English.
    inline constexpr std::uint32_t kUsEnglishKeyboardLayout = 0x04090409;

    // Where the simulated process lives and what its world looks like.
    struct ProcessConfig
    {
        std::filesystem::path gameDir;      // copy of the game folder, current directory
        std::filesystem::path localAppData; // what the known-folder query returns
        std::filesystem::path documents;
        // The known-folder queries fail (access denied).
        bool knownFoldersFail = false;
        std::u16string commandLine;
        // "0.3.7" or "0.3.7-R3-1"; nothing means samp.dll cannot be loaded.
        std::optional<std::string> sampBuild;
        // Milliseconds after start at which a debugger attaches; nothing: never.
        std::optional<std::uint32_t> debuggerAttachesAtMs;
        bool echoConsole = true;
        // Whether Kernel32.dll exports SetThreadDescription (Windows 10 1607+).
        bool hasSetThreadDescription = true;
        // The local calendar time at start; nothing: the machine's clock.
        // It moves on with the process's virtual time.
        std::optional<std::tm> localTime;
        // The run folder, where screenshots are saved.
        std::filesystem::path runDir;
        Screen screen;
        // The keyboard layout at start, what GetKeyboardLayout answers.
        std::uint32_t keyboardLayout = kUsEnglishKeyboardLayout;
        // The game's state at start (9: playing).
        std::uint32_t gameState = game::data::kGameStatePlaying;
        // What SA:MP's configuration file holds at start, by name (UTF-8).
        std::map<std::string, std::int32_t> sampConfig = {{"pagesize", 10}, {"timestamp", 0}, {"fontsize", 0}};
    };

    // The system's DLL as the simulated loader sees it.
    struct DllEntry
    {
        std::function<void()> processAttach;
        // True when the process is terminating, false for a dynamic unload.
        std::function<void(bool processTerminating)> processDetach;
    };

    class Process
    {
    public:
        static Process& Current();

        void Configure(ProcessConfig config, DllEntry dll);
        const ProcessConfig& Config() const noexcept
        {
            return config_;
        }

        // Loader notifications.
        void Attach();
        void DetachForUnload();

        // Ends the simulated process: the DLL is told the process is terminating
        // (unless `notify` is false or it is already being detached), the exit is
        // recorded and the process ends with `code`.
        [[noreturn]] void Exit(std::uint32_t code, bool notify);

        // Virtual time, what timeGetTime returns: starts at kClockStartMs,
        // moves kFrameTimeMs with every frame of the game and 1 ms at every
        // yield. Any thread may read it.
        std::uint32_t NowMs() const noexcept
        {
            return clockMs_.load();
        }
        // A frame of the game begins.
        void AdvanceFrame() noexcept;
        void Yield();

        static constexpr std::uint32_t kClockStartMs = 1'000'000;
        static constexpr std::uint32_t kFrameTimeMs = 16;

        bool DebuggerPresent() const noexcept;

        // A press of a toggle key (caps lock, num lock, scroll lock) turns
        // its toggle over, as on Windows.
        void SetKeyDown(std::uint32_t virtualKey, bool down);
        bool IsKeyDown(std::uint32_t virtualKey) const;
        bool IsKeyToggled(std::uint32_t virtualKey) const;

        // The player's keyboard layout; any thread may read it.
        std::uint32_t KeyboardLayout() const noexcept
        {
            return keyboardLayout_.load();
        }
        void SetKeyboardLayout(std::uint32_t layout) noexcept
        {
            keyboardLayout_ = layout;
        }

        GameAddress foregroundWindow = 0;
        GameAddress gameWindow = 0;

    private:
        ProcessConfig config_;
        DllEntry dll_;
        std::atomic<std::uint32_t> clockMs_ = kClockStartMs;
        std::atomic<std::uint32_t> keyboardLayout_ = kUsEnglishKeyboardLayout;
        bool detaching_ = false;
        std::set<std::uint32_t> keysDown_;
        std::set<std::uint32_t> keysToggled_;
        mutable std::mutex keysMutex_;
    };
}
