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
