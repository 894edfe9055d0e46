/*
 * Copies the dirty rectangles of a browser paint buffer into a locked surface in game memory,
 * inside a structured-exception filter, so a fault in either buffer ends the copy rather than the
 * process. ClipRect first trims each rectangle to the overlap of both buffers. The copy loop
 * records the rectangle, row and line pointers it is working on, and the failure path writes them
 * to the debug log.
 */
#include "Client/Private/CEF/SafeCopySurfaceData.h"

#include "Host/Public/ExceptionHandling.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"

#include <algorithm>

host::browser::Rect ClipRect(const host::browser::Rect& rect, std::int32_t width, std::int32_t height)
{
    // In 64 bits: x + width of a hostile rectangle may not fit in 32.
    const std::int64_t left = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t top = std::max<std::int64_t>(rect.y, 0);
    // A negative width or height counts as zero, so such a rectangle comes out empty.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect.x} + std::max(rect.width, 0), width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect.y} + std::max(rect.height, 0), height);
    if (right <= left || bottom <= top)
    {
        // Nothing is left, so an empty rectangle is returned with its corner pinned inside the
        // bounds. For example, {x=900, y=10, w=50, h=5} on 800x600 gives left 900 and right 800,
        // which yields {800, 10, 0, 0}.
        return {static_cast<std::int32_t>(std::min<std::int64_t>(left, width)),
                static_cast<std::int32_t>(std::min<std::int64_t>(top, height)), 0, 0};
    }
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top)};
}

bool SafeCopySurfaceData(std::string_view name, const std::vector<host::browser::Rect>& rects, const SurfaceCopy& copy)
{
    // Only the area that exists in both buffers is ever written.
    const std::int32_t width = std::min(copy.destinationWidth, copy.sourceWidth);
    const std::int32_t height = std::min(copy.destinationHeight, copy.sourceHeight);
    // Where the copy was when it faulted. Plain values only: a fault leaves
    // the body without unwinding it.
    std::size_t lastRect = 0;
    std::int32_t lastY = 0;
    const std::uint8_t* lineSource = nullptr;
    GameAddress lineDestination = 0;
    // completed is false when the body ended in a fault. The handler given here does nothing
    // further.
    const bool completed = host::seh::RunFiltered(
        [&] {
            for (std::size_t index = 0; index < rects.size(); ++index)
            {
                lastRect = index;
                const host::browser::Rect rect = ClipRect(rects[index], width, height);
                // Both buffers hold four bytes per pixel.
                const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * 4;
                for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
                {
                    lastY = y;
                    // Source rows advance by sourceStride and destination rows by
                    // destinationPitch, because the two may differ.
                    lineSource = copy.source + static_cast<std::ptrdiff_t>(y) * copy.sourceStride + rect.x * 4;
                    lineDestination = copy.destination + static_cast<GameAddress>(y * copy.destinationPitch + rect.x * 4);
                    host::memory::WriteBytes(lineDestination, lineSource, rowBytes);
                }
            }
        },
        [](const host::seh::ExceptionPointers&) {});
    if (completed)
    {
        return true;
    }
    LOG_DEBUG("[[ FOR CEFBrowser {:?} ]]", name);
    LOG_DEBUG(" !!!!! == SafeCopySurfaceData [CEFBrowser::UpdateSurface()] thrown an unhandled exception == !!!!!");
    // Every rectangle is logged as received, before clipping. The one being copied when the fault
    // hit also gets its row and both line pointers.
    for (std::size_t index = 0; index < rects.size(); ++index)
    {
        const host::browser::Rect& rect = rects[index];
        LOG_DEBUG("  {}Rect #{} = {{ x={}, y={}, width={}, height={} }}", index == lastRect ? "last accessed -> " : "",
                  index, rect.x, rect.y, rect.width, rect.height);
        if (index == lastRect)
        {
            LOG_DEBUG("   lastY={}; Line source is {}, dest is {}", lastY, static_cast<const void*>(lineSource),
                      AsPointer(lineDestination));
        }
    }
    return false;
}
