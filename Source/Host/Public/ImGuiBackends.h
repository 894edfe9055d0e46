#pragma once

#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string_view>

struct ImDrawData;

// Dear ImGui's platform and renderer back ends for the game's window and
// device. Every call needs the client's Dear ImGui context to be current.
namespace host::imgui_backends
{
    // Sets up the platform back end for the game's window, then the renderer
    // back end for the game's real device (never the proxy). False when a back
    // end refused.
    bool Init(GameAddress window, GameAddress device);

    // Shuts both back ends down, the renderer first.
    void Shutdown();

    // Starts a frame of the renderer back end, then of the platform back end.
    // The caller starts Dear ImGui's own frame after it.
    void NewFrame();

    // Renders what Dear ImGui's frame produced with the renderer back end.
    void RenderDrawData(ImDrawData* data);

    // The renderer's device objects, released before a device reset and made
    // again after a good one.
    void InvalidateDeviceObjects();
    void CreateDeviceObjects();

    // Offers a message of the game's window to the platform back end, which
    // turns it into Dear ImGui's input. A non-zero result ends the message's
    // way with that result. Without a Dear ImGui context or a running
    // platform back end, the message is not taken (0).
    std::int32_t HandleWindowMessage(GameAddress window, std::uint32_t message, std::uint32_t wParam,
                                     std::int32_t lParam);

    // The id Dear ImGui draws a device texture (IDirect3DTexture9) with.
    std::uint64_t TextureId(GameAddress texture);

    // A text item the client drew at (x, y) in colour 0xAABBGGRR (Dear
    // ImGui's packed layout). The simulated host records it when a scenario
    // asks for what is drawn; the game has no use for it.
    void NoteText(float x, float y, std::uint32_t colour, std::string_view utf8);
}
