#pragma once

#include "Client/Private/Rendering/RenderingLayers.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <string_view>

class IRenderingLayer;

// Takes over the game's Direct3D 9 device once RenderWare has created it: a
// proxy takes the device's place, so that the game's scene begin, present and
// reset pass through the client. One Dear ImGui frame runs per game frame,
// begun at the frame's first BeginScene and drawn before Present, with the
// registered layers drawn in priority order in between.
class RenderingManager
{
    friend class Singleton<RenderingManager>;

public:
    // Registers a layer (not owned). Layers of equal priority are drawn in
    // the order they were added. A layer added after the takeover is
    // initialised in the next drawn frame.
    void AddLayer(IRenderingLayer* layer, std::int32_t priority);

    // A texture of the game's device from an image file; 0 when it cannot be
    // made (the failure is logged).
    GameAddress CreateTextureFromFile(std::u16string_view path) const;

    // The screen: the maximum width and height of the game's skeleton.
    static std::int32_t ScreenWidth();
    static std::int32_t ScreenHeight();

    // The game's real device, for layers that draw with it; 0 before the
    // takeover.
    GameAddress Device() const noexcept
    {
        return device_.load();
    }

    // A Dear ImGui frame has begun and is not drawn yet: what is drawn now
    // shows in this frame.
    bool IsFrameBegun() const noexcept
    {
        return frameBegun_.load();
    }

    // The proxy the game uses as its device; 0 before the takeover.
    GameAddress Proxy() const noexcept
    {
        return proxy_.load();
    }

private:
    using RenderWareHook = FunctionHook<decltype(game::functions::kInitialiseRenderWare)::Sig>;

    RenderingManager() = default;
    void Initialize();
    void Terminate();

    bool OnRenderWareInitialise(RenderWareHook::Original original);
    void OnRwInitialised();
    void SetUpImGui(GameAddress device);

    void BeginFrame();
    void DrawFrame();
    void OnDeviceLost();
    void OnDeviceReset(host::d3d9::HResult result);

    RenderWareHook renderWareHook_;
    RenderingLayers layers_;
    std::atomic<GameAddress> device_{0};
    std::atomic<GameAddress> proxy_{0};
    std::atomic<bool> frameBegun_{false};
};
