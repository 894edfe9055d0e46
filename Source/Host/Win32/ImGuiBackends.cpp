#include "Host/Public/ImGuiBackends.h"

#include <windows.h>
#include <d3d9.h>

#include <imgui.h>
#include <backends/imgui_impl_dx9.h>
#include <backends/imgui_impl_win32.h>

#include <cstdint>
#include <type_traits>

// The Win32 back end's header leaves this declaration disabled so that it
// does not need <windows.h>; the back end defines it.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace host::imgui_backends
{
    static_assert(std::is_same_v<ImTextureID, std::uint64_t>, "TextureId hands out Dear ImGui's texture ids");

    namespace
    {
        template <typename T>
        T* Pointer(GameAddress address) noexcept
        {
            return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
        }

        bool RendererStarted()
        {
            return ImGui::GetIO().BackendRendererUserData != nullptr;
        }

        bool PlatformStarted()
        {
            return ImGui::GetIO().BackendPlatformUserData != nullptr;
        }
    }

    bool Init(GameAddress window, GameAddress device)
    {
        if (!ImGui_ImplWin32_Init(Pointer<void>(window)))
        {
            return false;
        }
        if (!ImGui_ImplDX9_Init(Pointer<IDirect3DDevice9>(device)))
        {
            // Not half set up: a later Init starts from nothing again.
            ImGui_ImplWin32_Shutdown();
            return false;
        }
        return true;
    }

    void Shutdown()
    {
        // Each back end counts a second shutdown as a broken invariant; a
        // back end that is not running has nothing to shut down.
        if (RendererStarted())
        {
            ImGui_ImplDX9_Shutdown();
        }
        if (PlatformStarted())
        {
            ImGui_ImplWin32_Shutdown();
        }
    }

    void NewFrame()
    {
        ImGui_ImplDX9_NewFrame();
        ImGui_ImplWin32_NewFrame();
    }

    void RenderDrawData(ImDrawData* data)
    {
        ImGui_ImplDX9_RenderDrawData(data);
    }

    void InvalidateDeviceObjects()
    {
        ImGui_ImplDX9_InvalidateDeviceObjects();
    }

    void CreateDeviceObjects()
    {
        ImGui_ImplDX9_CreateDeviceObjects();
    }

    std::int32_t HandleWindowMessage(GameAddress window, std::uint32_t message, std::uint32_t wParam,
                                     std::int32_t lParam)
    {
        // The handler itself looks for a context and its back end data.
        return static_cast<std::int32_t>(ImGui_ImplWin32_WndProcHandler(
            Pointer<HWND__>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)));
    }

    std::uint64_t TextureId(GameAddress texture)
    {
        // The texture pointer itself: the renderer back end turns a command's
        // id back into the IDirect3DTexture9 it draws with.
        return static_cast<ImTextureID>(texture);
    }

    void NoteText(float, float, std::uint32_t, std::string_view)
    {
        // Only the simulated host records drawn text; the game has no use for it.
    }
}
