#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/MethodSlot.h"
#include "Host/Public/Signature.h"

#include <cstdint>
#include <functional>
#include <string_view>

// The game's Direct3D 9 device as the client sees it. COM objects are
// addresses; their methods are slots of their tables (stdcall, the object
// first), so the game calls whatever table the stored device pointer has.
namespace host::d3d9
{
    using HResult = std::int32_t;

    // IDirect3DDevice9 has 119 methods, the three of IUnknown first.
    constexpr std::uint32_t kDeviceMethodCount = 119;

    constexpr bool Failed(HResult result) noexcept
    {
        return result < 0;
    }

    namespace slots
    {
        inline constexpr MethodSlot<Stdcall<std::uint32_t(GameAddress)>> kAddRef{1};
        inline constexpr MethodSlot<Stdcall<std::uint32_t(GameAddress)>> kRelease{2};
        // (device, D3DPRESENT_PARAMETERS*)
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress)>> kReset{16};
        // (device, source rectangle, destination rectangle, window override,
        // dirty region)
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress, GameAddress, GameAddress, GameAddress)>>
            kPresent{17};
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kBeginScene{41};
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kEndScene{42};
    }

    // What the proxy tells its owner. Every callback is optional and runs on
    // the thread that called the device, inside the boundary that catches
    // what escapes the client.
    struct ProxyCallbacks
    {
        std::function<void(GameAddress parameters)> beforeReset;
        std::function<void(HResult result, GameAddress parameters)> afterReset;
        std::function<void(GameAddress source, GameAddress destination, GameAddress window, GameAddress region)>
            beforePresent;
        std::function<void(HResult result, GameAddress source, GameAddress destination, GameAddress window,
                           GameAddress region)>
            afterPresent;
        std::function<void()> beforeBeginScene;
    };

    // Creates the proxy around `device`: an object the game can use as its
    // device, whose every method forwards to `device` with the same arguments
    // and returns its result. Reset, Present and BeginScene first call their
    // "before" callback; Reset and Present call their "after" callback with the
    // result before returning it. AddRef and Release are forwarded; the proxy
    // keeps no count of its own and lives for the rest of the process.
    // Returns the proxy's address.
    GameAddress CreateDeviceProxy(GameAddress device, ProxyCallbacks callbacks);

    struct TextureResult
    {
        HResult result = 0;
        // IDirect3DTexture9, 0 on failure.
        GameAddress texture = 0;
    };

    // D3DXCreateTextureFromFileExW on `device`: default size and mip count,
    // usage 0, format D3DFMT_UNKNOWN, pool D3DPOOL_MANAGED, default filters,
    // colour key 0, no image information, no palette.
    TextureResult CreateTextureFromFile(GameAddress device, std::u16string_view path);

    // IUnknown::Release of a texture or any other COM object.
    std::uint32_t Release(GameAddress object);
}
