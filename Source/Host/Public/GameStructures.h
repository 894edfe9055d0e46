#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>

// Structures of the game the client reads or writes as a whole, laid out as
// the 32-bit game has them. The Windows build never runs here, so the
// compiler's checks below are what keeps these layouts honest.
namespace game
{
    // RenderWare skeleton: one input device of the skeleton globals.
    struct RsInputDevice
    {
        std::int32_t type;
        std::int32_t used;
        GameAddress eventHandler;
        GameAddress device;
    };
    static_assert(sizeof(RsInputDevice) == 0x10);

    // RenderWare skeleton globals (RsGlobal).
    struct RsGlobal
    {
        GameAddress applicationName;
        std::int32_t maximumWidth;
        std::int32_t maximumHeight;
        std::int32_t frameLimit;
        std::int32_t quit;
        // The platform record (PsGlobal).
        GameAddress platform;
        RsInputDevice keyboard;
        RsInputDevice mouse;
        RsInputDevice pad;
    };
    static_assert(sizeof(RsGlobal) == 0x48);
    static_assert(offsetof(RsGlobal, maximumWidth) == 0x4);
    static_assert(offsetof(RsGlobal, maximumHeight) == 0x8);
    static_assert(offsetof(RsGlobal, platform) == 0x14);

    // The Windows platform record of the skeleton (PsGlobal).
    struct PsGlobal
    {
        GameAddress window;
        GameAddress instance;
        std::int32_t fullScreen;
        float lastMouseX;
        float lastMouseY;
        std::uint32_t lastRenderTime;
        GameAddress directInput;
        GameAddress mouse;
        GameAddress joystick1;
        GameAddress joystick2;
    };
    static_assert(sizeof(PsGlobal) == 0x28);
    static_assert(offsetof(PsGlobal, window) == 0x0);
    static_assert(offsetof(PsGlobal, instance) == 0x4);
}

namespace game
{
    // One record of the game's vehicle sound settings, copied whole.
    struct VehicleSoundSettings
    {
        std::uint8_t bytes[36];
    };
    static_assert(sizeof(VehicleSoundSettings) == 36);
}

namespace game
{
    // One weapon slot of a ped.
    struct WeaponSlot
    {
        std::uint32_t type;
        std::uint32_t state;
        std::uint32_t ammoInClip;
        std::uint32_t totalAmmo;
        std::uint8_t rest[12];
    };
    static_assert(sizeof(WeaponSlot) == 0x1C);
    static_assert(offsetof(WeaponSlot, ammoInClip) == 0x8);
    static_assert(offsetof(WeaponSlot, totalAmmo) == 0xC);

    // A position or direction in the world.
    struct Vector3
    {
        float x;
        float y;
        float z;
    };
    static_assert(sizeof(Vector3) == 12);
}

namespace game
{
    // RenderWare's global state (RwGlobals) up to the open device's 2-D
    // drawing functions.
    struct RwGlobals
    {
        GameAddress currentCamera;
        GameAddress currentWorld;
        std::uint16_t renderFrame;
        std::uint16_t lightFrame;
        std::uint16_t padding[2];
        // The open device (RwDevice).
        float gammaCorrection;
        GameAddress system;
        float nearScreenZ;
        float farScreenZ;
        // RwBool (RwRenderState, void* value)
        GameAddress renderStateSet;
        GameAddress renderStateGet;
        GameAddress im2DRenderLine;
        GameAddress im2DRenderTriangle;
        // RwBool (RwPrimitiveType, RwIm2DVertex*, RwInt32 count)
        GameAddress im2DRenderPrimitive;
        GameAddress im2DRenderIndexedPrimitive;
    };
    static_assert(offsetof(RwGlobals, nearScreenZ) == 0x18);
    static_assert(offsetof(RwGlobals, renderStateSet) == 0x20);
    static_assert(offsetof(RwGlobals, im2DRenderPrimitive) == 0x30);
    static_assert(sizeof(RwGlobals) == 0x38);

    // One vertex of RenderWare's immediate 2-D drawing (RwIm2DVertex).
    struct RwIm2DVertex
    {
        float x;
        float y;
        float z;
        // 1 / camera-space z.
        float rhw;
        // 0xAARRGGBB
        std::uint32_t colour;
        float u;
        float v;
    };
    static_assert(sizeof(RwIm2DVertex) == 28);

    // RenderWare's render states and primitive types the client uses.
    namespace rw
    {
        constexpr std::uint32_t kRenderStateTextureRaster = 1;
        constexpr std::uint32_t kRenderStateTextureAddress = 2;
        constexpr std::uint32_t kTextureAddressClamp = 3;
        constexpr std::uint32_t kPrimitiveTriangleFan = 5;
        // RwImageFindRasterFormat's raster type of a texture.
        constexpr std::int32_t kRasterTypeTexture = 4;
    }
}
