/*
 * Routes the game's main window creation through CreateMainWindowEntry. The entry calls
 * CreateWindowExA and, when a window comes back, initialises the GameWindow singleton with its
 * handle before the game continues. ApplyPatches makes the byte at a second site an unconditional
 * short jump, then replaces the game's indirect call with a direct call to the entry.
 */
#include "Client/Private/Patches/GameWindowPatcher.h"

#include "Client/Private/GameWindow.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/PatchSites.h"
#include "Host/Public/SystemFunction.h"
#include "Shared/Public/MemoryPatch.h"

#include <stdexcept>

namespace
{
    using CreateWindowSig = winapi::CreateWindowExA;
    // The game's call through the import table is six bytes long, one more than a direct 5-byte
    // call.
    constexpr std::size_t kCallThroughImportLength = 6;

    constexpr std::uint8_t kShortJump = 0xEB;

    GameAddress CreateMainWindow(std::uint32_t exStyle, GameAddress className, GameAddress title, std::uint32_t style,
                                 std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 GameAddress parent, GameAddress menu, GameAddress instance, GameAddress parameter)
    {
        // Resolved once on first use; a missing export throws instead of returning a window.
        static const auto createWindow = winapi::kCreateWindowExA.Resolve();
        if (!createWindow)
        {
            throw std::runtime_error("user32.dll has no CreateWindowExA");
        }
        const GameAddress window = createWindow->Call(exStyle, className, title, style, x, y, width, height, parent,
                                                      menu, instance, parameter);
        // Without a window the game gives up; there is nothing to set up.
        if (window != 0)
        {
            Singleton<GameWindow>::Initialize(window);
        }
        return window;
    }

    // What the game's window creation calls now.
    GameAddress VLM_STDCALL CreateMainWindowEntry(std::uint32_t exStyle, GameAddress className, GameAddress title,
                                                  std::uint32_t style, std::int32_t x, std::int32_t y,
                                                  std::int32_t width, std::int32_t height, GameAddress parent,
                                                  GameAddress menu, GameAddress instance, GameAddress parameter)
    {
        return host::boundary::Enter([&] {
            return CreateMainWindow(exStyle, className, title, style, x, y, width, height, parent, menu, instance,
                                    parameter);
        });
    }
}

void GameWindowPatcher::ApplyPatches()
{
    // The byte at this site becomes EB, an unconditional short jump.
    patch::WriteByte(game::patch_sites::kWindowShortJump, kShortJump);
    const GameAddress site = game::sites::kCreateMainWindow.address;
    // All six bytes are turned into NOPs first, so the byte left after the new 5-byte call is a
    // NOP.
    patch::FillWithNop(site, kCallThroughImportLength);
    // The entry is stdcall and takes the same twelve arguments the game pushes for
    // CreateWindowExA, so the stack is cleaned up as before.
    patch::WriteCall(game::sites::kCreateMainWindow, &CreateMainWindowEntry);
}
