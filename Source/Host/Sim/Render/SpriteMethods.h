/*
 * Lists the sprite interface's fourteen virtual-table slots in order, with each method's name,
 * result type and arguments after the sprite pointer. The describe macro turns that list into
 * per-slot method descriptions under the Sprite tag, and SpriteMethod<Slot> picks one of them by
 * slot number. The static checks at the end pin the table's size and make the build fail unless
 * each slot constant the client's public header uses lands on the method name given beside it.
 */
#pragma once

#include "Host/Public/Direct3D9.h"
#include "Host/Sim/Render/ComMethods.h"

// ID3DXSprite's methods in slot order, as d3dx9core.h declares them:
// IUnknown 0-2, then ID3DXSprite's own. X(slot, Name, Result, arguments after
// the sprite).
#define VELMORA_D3DX_SPRITE_METHODS(X) \
    X(0, QueryInterface, HResult, GameAddress, GameAddress) \
    X(1, AddRef, std::uint32_t) \
    X(2, Release, std::uint32_t) \
    X(3, GetDevice, HResult, GameAddress) \
    X(4, GetTransform, HResult, GameAddress) \
    X(5, SetTransform, HResult, GameAddress) \
    X(6, SetWorldViewRH, HResult, GameAddress, GameAddress) \
    X(7, SetWorldViewLH, HResult, GameAddress, GameAddress) \
    X(8, Begin, HResult, std::uint32_t) \
    X(9, Draw, HResult, GameAddress, GameAddress, GameAddress, GameAddress, std::uint32_t) \
    X(10, Flush, HResult) \
    X(11, End, HResult) \
    X(12, OnLostDevice, HResult) \
    X(13, OnResetDevice, HResult)

namespace host::sim::com
{
    using d3d9::HResult;

// Binds the Sprite tag into the generic COM method macro, so each X row of the list fits its
// five-or-more-argument form; it is undefined again right after use.
#define VELMORA_SPRITE_METHOD_(slot, name, result, ...) VELMORA_COM_METHOD_(Sprite, slot, name, result, __VA_ARGS__)
    VELMORA_COM_DESCRIBE(Sprite, "ID3DXSprite", VELMORA_D3DX_SPRITE_METHODS, VELMORA_SPRITE_METHOD_)
#undef VELMORA_SPRITE_METHOD_

    template <std::uint32_t Slot>
    using SpriteMethod = Method<Sprite, Slot>;

    // Slots 0 to 13 make fourteen entries, so dropping, adding or duplicating a row in the list
    // stops the compile here.
    static_assert(Methods<Sprite>::kCount == 14);
    // The slots the client's seam names are the table's.
    static_assert(IsSeamSlot<Sprite, d3d9::slots::kAddRef>("AddRef"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::kRelease>("Release"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kBegin>("Begin"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kDraw>("Draw"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kFlush>("Flush"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kEnd>("End"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kOnLostDevice>("OnLostDevice"));
    static_assert(IsSeamSlot<Sprite, d3d9::slots::sprite::kOnResetDevice>("OnResetDevice"));
}
