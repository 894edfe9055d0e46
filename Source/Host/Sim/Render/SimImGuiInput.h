#pragma once

#include <cstdint>

struct ImGuiIO;

// The simulated platform back end's input: window messages turned into Dear
// ImGui's input events as the Win32 back end turns them, so that what a
// scenario sends to the game's window reaches the client's windows.
namespace host::sim::imgui_input
{
    // Queues the events of one message on `io`. The result is what the Win32
    // back end returns for it: 0, the message goes on its way.
    std::int32_t Handle(ImGuiIO& io, std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);
}
