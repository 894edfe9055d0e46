// Uses every function of the rendering seams, so that each Windows build links
// what they need (the proxy's method table, the D3DX import, Dear ImGui's back
// ends and the system libraries behind them) before the client calls them.
// Linked, never run.
#include "Host/Public/Direct3D9.h"
#include "Host/Public/ImGuiBackends.h"

namespace
{
    template <typename F>
    F* volatile kept = nullptr;

    // A store of the function's address that the compiler may not leave out:
    // the linker has to resolve it.
    template <typename F>
    void Use(F* function)
    {
        kept<F> = function;
    }
}

int main()
{
    Use(&host::d3d9::CreateDeviceProxy);
    Use(&host::d3d9::CreateTextureFromFile);
    Use(&host::d3d9::CreateSprite);
    Use(&host::d3d9::Release);
    Use(&host::imgui_backends::Init);
    Use(&host::imgui_backends::Shutdown);
    Use(&host::imgui_backends::NewFrame);
    Use(&host::imgui_backends::RenderDrawData);
    Use(&host::imgui_backends::InvalidateDeviceObjects);
    Use(&host::imgui_backends::CreateDeviceObjects);
    Use(&host::imgui_backends::TextureId);
    Use(&host::imgui_backends::NoteText);
    return 0;
}
