/*
 * Hooks the game's RenderWare start-up so that once the device exists a proxy is put in its place.
 * From then on the proxy's callbacks drive Dear ImGui. The first BeginScene of a frame starts an
 * ImGui frame, and the next Present draws the layers and renders ImGui's draw data. A device reset
 * makes the layers and the ImGui back end release and remake their device objects. device_, proxy_
 * and frameBegun_ are atomics because other threads read them.
 */
#include "Client/Private/Rendering/RenderingManager.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/FontsManager.h"
#include "Client/Private/LoadingScreen.h"
#include "Host/Public/ImGuiBackends.h"
#include "Host/Public/Memory.h"
#include "Host/Public/System.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Client/Private/Rendering/HResultCheck.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <imgui.h>

namespace
{
    std::string SystemMessage(host::d3d9::HResult code)
    {
        return String(host::system::MessageText(static_cast<std::uint32_t>(code))).ToString(Encoding::Utf8);
    }
}

void RenderingManager::Initialize()
{
    renderWareHook_.SetTarget(game::functions::kInitialiseRenderWare);
    renderWareHook_.SetHandler([this](RenderWareHook::Original original) { return OnRenderWareInitialise(original); });
    renderWareHook_.Install();
}

// Removes the start-up hook and terminates the fonts manager that OnRwInitialised started.
void RenderingManager::Terminate()
{
    renderWareHook_.Remove();
    Singleton<FontsManager>::Terminate();
}

bool RenderingManager::OnRenderWareInitialise(RenderWareHook::Original original)
{
    // A failed start-up is handed to the crash handler. No device takeover is attempted before
    // that call.
    if (!original())
    {
        LOG_CRITICAL("Game failed to initialize RenderWare!");
        CrashHandler::ManualCrash("RenderWare initialization failed");
    }
    OnRwInitialised();
    return true;
}

void RenderingManager::OnRwInitialised()
{
    // The real device is read before its slot is overwritten with the proxy.
    const GameAddress device = game::data::kD3DDevice.Read();
    LOG_DEBUG("Game's D3D9 Device: {}", AsPointer(device));
    device_ = device;

    host::d3d9::ProxyCallbacks callbacks;
    callbacks.beforeReset = [this](GameAddress) { OnDeviceLost(); };
    callbacks.afterReset = [this](host::d3d9::HResult result, GameAddress) { OnDeviceReset(result); };
    callbacks.beforePresent = [this](GameAddress, GameAddress, GameAddress, GameAddress) { DrawFrame(); };
    callbacks.beforeBeginScene = [this] { BeginFrame(); };
    const GameAddress proxy = host::d3d9::CreateDeviceProxy(device, std::move(callbacks));
    proxy_ = proxy;

    const GameAddress slot = game::data::kD3DDevice.address;
    // The slot's protection is raised to read-write only for the write and restored afterwards
    // when the old protection was returned.
    const std::optional<std::uint32_t> previous =
        host::memory::Protect(slot, sizeof(GameAddress), host::memory::kReadWrite);
    game::data::kD3DDevice.Write(proxy);
    if (previous)
    {
        host::memory::Protect(slot, sizeof(GameAddress), *previous);
    }
    LOG_DEBUG("Device replaced to proxy: {}", AsPointer(proxy));

    // ImGui is set up with the real device, not the proxy. The fonts manager, loading screen and
    // layers are initialised after ImGui's context exists.
    SetUpImGui(device);

    Singleton<FontsManager>::Initialize();
    if (Singleton<LoadingScreen>::IsInitialized())
    {
        Singleton<LoadingScreen>::Get().LoadImage();
    }
    // Layers added before the takeover are initialised here; later ones in their first drawn
    // frame.
    layers_.InitializePending();
}

void RenderingManager::SetUpImGui(GameAddress device)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // No settings file is read or written.
    io.IniFilename = nullptr;
    ImGui::StyleColorsDark();

    const game::RsGlobal skeleton = game::data::kRsGlobal.Read();
    // The game window comes from the platform structure that the RenderWare skeleton's global
    // points to.
    const GameAddress window = host::memory::Read<game::PsGlobal>(skeleton.platform).window;
    if (!host::imgui_backends::Init(window, device))
    {
        LOG_ERROR("Dear ImGui's back ends refused the game's window or device");
    }
    LOG_DEBUG("ImGui initialized");
}

void RenderingManager::AddLayer(IRenderingLayer* layer, std::int32_t priority)
{
    layers_.Add(layer, priority);
}

void RenderingManager::BeginFrame()
{
    // exchange lets only the first BeginScene start a frame. Later scenes in the same game frame
    // find the flag already set until DrawFrame clears it.
    if (frameBegun_.exchange(true))
    {
        return;
    }
    host::imgui_backends::NewFrame();
    ImGui::NewFrame();
}

void RenderingManager::DrawFrame()
{
    if (!frameBegun_.load())
    {
        // A present without a scene: Dear ImGui has no frame to finish.
        return;
    }
    layers_.Draw([this] {
        // The flag is cleared inside the layers' lock, after every OnRender and OnPostRender, so
        // the next BeginScene starts a new frame.
        frameBegun_ = false;
        ImGui::Render();
        host::imgui_backends::RenderDrawData(ImGui::GetDrawData());
    });
}

void RenderingManager::OnDeviceLost()
{
    LOG_TRACE("Device is about to reset");
    layers_.DeviceLost();
    // Layers release their device resources before the ImGui back end invalidates its own.
    host::imgui_backends::InvalidateDeviceObjects();
}

void RenderingManager::OnDeviceReset(host::d3d9::HResult result)
{
    if (host::d3d9::Failed(result))
    {
        LOG_ERROR("Device reset failed with code: 0x{:08X}", static_cast<std::uint32_t>(result));
        LOG_ERROR("Error info: {}", SystemMessage(result));
        // After a failed reset nothing is remade: layers and ImGui stay without device objects
        // until a later reset succeeds.
        return;
    }
    LOG_TRACE("Device reset successfully");
    host::imgui_backends::CreateDeviceObjects();
    layers_.DeviceReset();
}

GameAddress RenderingManager::CreateTextureFromFile(std::u16string_view path) const
{
    LOG_TRACE("Creating texture from file {:?}", String(path).ToString(Encoding::Utf8));
    // Textures are created on the real device read from device_, which is 0 before the takeover.
    const host::d3d9::TextureResult created = host::d3d9::CreateTextureFromFile(device_.load(), path);
    if (!CheckHResult(created.result))
    {
        return 0;
    }
    return created.texture;
}

std::int32_t RenderingManager::ScreenWidth()
{
    // The skeleton global is read on each call, so a resolution change shows at once.
    return game::data::kRsGlobal.Read().maximumWidth;
}

std::int32_t RenderingManager::ScreenHeight()
{
    return game::data::kRsGlobal.Read().maximumHeight;
}
