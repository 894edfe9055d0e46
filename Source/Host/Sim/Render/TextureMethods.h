/*
 * Lists IDirect3DTexture9's twenty-two virtual-table slots in declaration order across its four
 * inherited layers, each with the method's name, result type and arguments after the texture
 * pointer. The describe macro turns the list into per-slot method descriptions under the Texture9
 * tag, and TextureMethod<Slot> picks one by slot number. Static checks pin the count, spot-check
 * two names by raw slot number and tie the client's GetSurfaceLevel slot constant to this table,
 * so a shifted row breaks the compile instead of calling the wrong method.
 */
#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Sim/Render/ComMethods.h"

// IDirect3DTexture9's methods in slot order, as d3d9.h declares them:
// IUnknown 0-2, IDirect3DResource9 3-10, IDirect3DBaseTexture9 11-16,
// IDirect3DTexture9 17-21. X(slot, Name, Result, arguments after the texture).
#define VELMORA_D3D9_TEXTURE_METHODS(X) \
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
    X(11, SetLOD, std::uint32_t, std::uint32_t) \
    X(12, GetLOD, std::uint32_t) \
    X(13, GetLevelCount, std::uint32_t) \
    X(14, SetAutoGenFilterType, HResult, std::uint32_t) \
    X(15, GetAutoGenFilterType, std::uint32_t) \
    X(16, GenerateMipSubLevels, void) \
    X(17, GetLevelDesc, HResult, std::uint32_t, GameAddress) \
    X(18, GetSurfaceLevel, HResult, std::uint32_t, GameAddress) \
    X(19, LockRect, HResult, std::uint32_t, GameAddress, GameAddress, std::uint32_t) \
    X(20, UnlockRect, HResult, std::uint32_t) \
    X(21, AddDirtyRect, HResult, GameAddress)

namespace host::sim::com
{
    using d3d9::HResult;

// Supplies Texture9 as the tag so each X row of the list fits the generic COM method macro.
#define VELMORA_TEXTURE9_METHOD_(slot, name, result, ...) VELMORA_COM_METHOD_(Texture9, slot, name, result, __VA_ARGS__)
    VELMORA_COM_DESCRIBE(Texture9, "IDirect3DTexture9", VELMORA_D3D9_TEXTURE_METHODS, VELMORA_TEXTURE9_METHOD_)
#undef VELMORA_TEXTURE9_METHOD_

    template <std::uint32_t Slot>
    using TextureMethod = Method<Texture9, Slot>;

    // Slots 0 to 21 are twenty-two rows; any shift in the list changes this count or the names
    // checked below.
    static_assert(Methods<Texture9>::kCount == 22);
    // Slots 17 and 19 are checked directly by number because they sit just past the base-texture
    // block, where an off-by-one in the list would first show.
    static_assert(TextureMethod<17>::kName == "GetLevelDesc" && TextureMethod<19>::kName == "LockRect");
    static_assert(IsSeamSlot<Texture9, d3d9::slots::texture::kGetSurfaceLevel>("GetSurfaceLevel"));
}
