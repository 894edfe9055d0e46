#pragma once

#include "Host/Public/BrowserEngine.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Where a paint goes and where it comes from: the locked surface (game
// memory) and the engine's paint buffer, each with its size and row pitch.
struct SurfaceCopy
{
    GameAddress destination = 0;
    std::int32_t destinationPitch = 0;
    std::int32_t destinationWidth = 0;
    std::int32_t destinationHeight = 0;
    const std::uint8_t* source = nullptr;
    std::int32_t sourceStride = 0;
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
};

// Copies the dirty rectangles of a paint row by row into the surface, each
// rectangle cut to what lies inside both buffers. A fault while copying stops
// the copy (what was copied stays) and is described in the log for the
// browser `name`. Returns false after a fault.
bool SafeCopySurfaceData(std::string_view name, const std::vector<host::browser::Rect>& rects, const SurfaceCopy& copy);

// A rectangle cut to [0, width) x [0, height); empty (width or height 0) when
// nothing of it is inside.
host::browser::Rect ClipRect(const host::browser::Rect& rect, std::int32_t width, std::int32_t height);
