#pragma once

#include "Host/Public/Direct3D9.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

// Direct3D 9's result codes and constants the simulated device uses, with
// the values of d3d9.h and d3dx9.h.
namespace host::sim::d3d9_codes
{
    using d3d9::HResult;

    constexpr HResult kOk = 0;
    constexpr HResult kInvalidCall = static_cast<HResult>(0x8876086C);
    constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
    constexpr HResult kFileNotFound = static_cast<HResult>(0x80070002);
    constexpr HResult kInvalidData = static_cast<HResult>(0x88760B59);

    // D3DCLEAR_TARGET
    constexpr std::uint32_t kClearTarget = 0x1;
    // The usage, format and pools the client's seam names.
    using d3d9::kFormatA8R8G8B8;
    using d3d9::kPoolDefault;
    using d3d9::kPoolManaged;
    using d3d9::kUsageDynamic;
    // D3DRTYPE_SURFACE, D3DRTYPE_TEXTURE
    constexpr std::uint32_t kResourceSurface = 1;
    constexpr std::uint32_t kResourceTexture = 3;

    // A result as traces show it: "0x8876086c".
    inline std::string ResultText(HResult result)
    {
        return fmt::format("{:#010x}", static_cast<std::uint32_t>(result));
    }
}
