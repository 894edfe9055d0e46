/*
 * Lists IDirect3DSurface9's seventeen virtual-table slots in order: the three IUnknown methods,
 * the eight resource methods, then the six surface methods, each with its name, result type and
 * arguments after the surface pointer. The describe macro turns the list into per-slot method
 * descriptions under the Surface9 tag, and SurfaceMethod<Slot> selects one by number. The static
 * checks pin the count and make the build fail when a slot constant from the public Direct3D9
 * header does not name the listed method.
 */
#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Sim/Render/ComMethods.h"


// IDirect3DSurface9's methods in slot order, as d3d9.h declares them:
// IUnknown 0-2, IDirect3DResource9 3-10, IDirect3DSurface9 11-16.
// X(slot, Name, Result, arguments after the surface).
#define VELMORA_D3D9_SURFACE_METHODS(X) \
    X(0, QueryInterface, HResult, GameAddress, GameAddress) \
    X(1, AddRef, std::uint32_t) \
    X(2, Release, std::uint32_t) \
    X(3, GetDevice, HResult, GameAddress) \
    X(4, SetPrivateData, HResult, GameAddress, GameAddress, std::uint32_t, std::uint32_t) \
    X(5, GetPrivateData, HResult, GameAddress, GameAddress, GameAddress) \
    X(6, FreePrivateData, HResult, GameAddress) \
    X(7, SetPriority, std::uint32_t, std::uint32_t) \
    X(8, GetPriority, std::uint32_t) \
    X(9, PreLoad, void) \
    X(10, GetType, std::uint32_t) \
    X(11, GetContainer, HResult, GameAddress, GameAddress) \
    X(12, GetDesc, HResult, GameAddress) \
    X(13, LockRect, HResult, GameAddress, GameAddress, std::uint32_t) \
    X(14, UnlockRect, HResult) \
    X(15, GetDC, HResult, GameAddress) \
    X(16, ReleaseDC, HResult, GameAddress)

namespace host::sim::com
{
    using d3d9::HResult;

// Adapts the list's X rows to the generic COM method macro with Surface9 as the interface tag; the
// helper macro exists only for the describe call below.
#define VELMORA_SURFACE9_METHOD_(slot, name, result, ...) VELMORA_COM_METHOD_(Surface9, slot, name, result, __VA_ARGS__)
    VELMORA_COM_DESCRIBE(Surface9, "IDirect3DSurface9", VELMORA_D3D9_SURFACE_METHODS, VELMORA_SURFACE9_METHOD_)
#undef VELMORA_SURFACE9_METHOD_

    template <std::uint32_t Slot>
    using SurfaceMethod = Method<Surface9, Slot>;

    // Slots 0 to 16 give seventeen entries; a missing or extra row fails here.
    static_assert(Methods<Surface9>::kCount == 17);
    // The slots the client's seam names are the table's.
    static_assert(IsSeamSlot<Surface9, d3d9::slots::surface::kGetDesc>("GetDesc"));
    static_assert(IsSeamSlot<Surface9, d3d9::slots::surface::kLockRect>("LockRect"));
    static_assert(IsSeamSlot<Surface9, d3d9::slots::surface::kUnlockRect>("UnlockRect"));
    // The shared IUnknown slot constants are checked against this table too, not only against the
    // sprite's.
    static_assert(IsSeamSlot<Surface9, d3d9::slots::kAddRef>("AddRef"));
    static_assert(IsSeamSlot<Surface9, d3d9::slots::kRelease>("Release"));
}
