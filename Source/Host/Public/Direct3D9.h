#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/MethodSlot.h"
#include "Host/Public/Signature.h"

#include <cstddef>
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

    // D3DUSAGE_DYNAMIC: a resource the CPU rewrites often (lockable in
    // D3DPOOL_DEFAULT).
    constexpr std::uint32_t kUsageDynamic = 0x200;
    // D3DFMT_A8R8G8B8: bytes B, G, R, A in memory.
    constexpr std::uint32_t kFormatA8R8G8B8 = 21;
    // D3DPOOL_DEFAULT (video memory: released before a reset, made again
    // after) and D3DPOOL_MANAGED (kept across resets by the runtime).
    constexpr std::uint32_t kPoolDefault = 0;
    constexpr std::uint32_t kPoolManaged = 1;
    // D3DXSPRITE_ALPHABLEND: sprites blend as src * srcAlpha + dst * (1 -
    // srcAlpha).
    constexpr std::uint32_t kSpriteAlphaBlend = 0x10;

    // D3DSURFACE_DESC
    struct SurfaceDesc
    {
        std::uint32_t format;
        // D3DRESOURCETYPE
        std::uint32_t type;
        std::uint32_t usage;
        std::uint32_t pool;
        std::uint32_t multiSampleType;
        std::uint32_t multiSampleQuality;
        std::uint32_t width;
        std::uint32_t height;
    };
    static_assert(offsetof(SurfaceDesc, usage) == 8);
    static_assert(offsetof(SurfaceDesc, pool) == 12);
    static_assert(offsetof(SurfaceDesc, width) == 24);
    static_assert(offsetof(SurfaceDesc, height) == 28);
    static_assert(sizeof(SurfaceDesc) == 32);

    // D3DLOCKED_RECT: the locked pixels and the bytes from one row to the
    // next.
    struct LockedRect
    {
        std::int32_t pitch;
        GameAddress bits;
    };
    static_assert(offsetof(LockedRect, bits) == 4);
    static_assert(sizeof(LockedRect) == 8);

    // RECT
    struct Rect
    {
        std::int32_t left;
        std::int32_t top;
        std::int32_t right;
        std::int32_t bottom;
    };
    static_assert(sizeof(Rect) == 16);

    // D3DXVECTOR3
    struct Vector3
    {
        float x;
        float y;
        float z;
    };
    static_assert(sizeof(Vector3) == 12);

    namespace slots
    {
        // IUnknown's, shared by every interface below.
        inline constexpr MethodSlot<Stdcall<std::uint32_t(GameAddress)>> kAddRef{1};
        inline constexpr MethodSlot<Stdcall<std::uint32_t(GameAddress)>> kRelease{2};
        // (device, D3DPRESENT_PARAMETERS*)
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress)>> kReset{16};
        // (device, source rectangle, destination rectangle, window override,
        // dirty region)
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress, GameAddress, GameAddress, GameAddress)>>
            kPresent{17};
        // (device, width, height, levels, usage, format, pool,
        // IDirect3DTexture9** out, shared handle, 0 here)
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress, std::uint32_t, std::uint32_t, std::uint32_t,
                                                    std::uint32_t, std::uint32_t, std::uint32_t, GameAddress,
                                                    GameAddress)>>
            kCreateTexture{23};
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kBeginScene{41};
        inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kEndScene{42};

        // IDirect3DTexture9: IUnknown 0-2, IDirect3DResource9 3-10,
        // IDirect3DBaseTexture9 11-16, its own 17-21.
        namespace texture
        {
            // (texture, level, IDirect3DSurface9** out)
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress, std::uint32_t, GameAddress)>> kGetSurfaceLevel{18};
        }

        // IDirect3DSurface9: IUnknown 0-2, IDirect3DResource9 3-10,
        // GetContainer 11, then these, GetDC 15, ReleaseDC 16.
        namespace surface
        {
            // (surface, D3DSURFACE_DESC*)
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress)>> kGetDesc{12};
            // (surface, D3DLOCKED_RECT*, RECT* or 0 for all of it, D3DLOCK_* flags)
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress, GameAddress, std::uint32_t)>>
                kLockRect{13};
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kUnlockRect{14};
        }

        // ID3DXSprite: IUnknown 0-2, GetDevice 3, GetTransform 4,
        // SetTransform 5, SetWorldViewRH 6, SetWorldViewLH 7, then these.
        namespace sprite
        {
            // (sprite, D3DXSPRITE_* flags)
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress, std::uint32_t)>> kBegin{8};
            // (sprite, IDirect3DTexture9*, source RECT* or 0 for the whole
            // texture, centre D3DXVECTOR3* or 0, position D3DXVECTOR3* or 0,
            // colour 0xAARRGGBB the texels are multiplied by)
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress, GameAddress, GameAddress, GameAddress,
                                                        GameAddress, std::uint32_t)>>
                kDraw{9};
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kFlush{10};
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kEnd{11};
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kOnLostDevice{12};
            inline constexpr MethodSlot<Stdcall<HResult(GameAddress)>> kOnResetDevice{13};
        }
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

    struct SpriteResult
    {
        HResult result = 0;
        // ID3DXSprite, 0 on failure.
        GameAddress sprite = 0;
    };

    // D3DXCreateSprite on `device`. Without D3DX on the machine it fails
    // with a failing result, never a crash.
    SpriteResult CreateSprite(GameAddress device);

    // IUnknown::Release of a texture or any other COM object.
    std::uint32_t Release(GameAddress object);
}
