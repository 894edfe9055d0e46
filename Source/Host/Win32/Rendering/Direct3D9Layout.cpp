// Compile-time checks of the Direct3D 9 and D3DX method tables as the client
// addresses them (host::d3d9::slots), and of the structures and constants it
// mirrors, against <d3d9.h> and <d3dx9core.h>. Nothing here becomes code.
//
// The C++ declaration of an interface gives no way to ask where a method
// sits in the table. With CINTERFACE the same headers declare the interfaces
// in their C form instead: IDirect3DDevice9Vtbl and the like, a struct with
// one function pointer per slot, written from the same method list as the
// C++ class (which ProxyIDirect3DDevice9 overrides, so it cannot be compiled
// in this file).
#define CINTERFACE

#include "Host/Public/Direct3D9.h"

#include <d3d9.h>
#include <d3dx9core.h>

#include <cstddef>
#include <iterator>

namespace host::d3d9
{
    namespace
    {
        // The shape of a slot: calling convention, result size and argument
        // sizes. The specialisations only match stdcall function pointers, as
        // every COM method is.
        template <typename Entry>
        struct EntryShape;

        template <typename R, typename... Args>
        struct EntryShape<R(STDMETHODCALLTYPE*)(Args...)>
        {
            static constexpr std::size_t result = sizeof(R);
            static constexpr std::size_t arguments[] = {sizeof(Args)...};
        };

        template <typename Sig>
        struct SignatureShape;

        template <typename R, typename... Args>
        struct SignatureShape<Stdcall<R(Args...)>>
        {
            static constexpr std::size_t result = sizeof(R);
            static constexpr std::size_t arguments[] = {sizeof(Args)...};
        };

        // True when the seam's signature for a slot passes the same sizes the
        // table's entry takes and gives: the object first, then each argument.
        template <typename Entry, typename Slot>
        constexpr bool SameShape()
        {
            using Table = EntryShape<Entry>;
            using Seam = SignatureShape<typename Slot::Sig>;
            if (Table::result != Seam::result || std::size(Table::arguments) != std::size(Seam::arguments))
            {
                return false;
            }
            for (std::size_t i = 0; i < std::size(Table::arguments); ++i)
            {
                if (Table::arguments[i] != Seam::arguments[i])
                {
                    return false;
                }
            }
            return true;
        }

        constexpr std::size_t SlotOf(std::size_t offset)
        {
            return offset / code::kMethodEntrySize;
        }
    }

    static_assert(sizeof(void*) == code::kMethodEntrySize, "a method table entry is one pointer");
    static_assert(sizeof(IDirect3DDevice9Vtbl) == kDeviceMethodCount * code::kMethodEntrySize,
                  "the interface's table holds kDeviceMethodCount methods");

    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, AddRef)) == slots::kAddRef.index);
    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, Release)) == slots::kRelease.index);
    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, Reset)) == slots::kReset.index);
    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, Present)) == slots::kPresent.index);
    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, BeginScene)) == slots::kBeginScene.index);
    static_assert(SlotOf(offsetof(IDirect3DDevice9Vtbl, EndScene)) == slots::kEndScene.index);

    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::AddRef), decltype(slots::kAddRef)>());
    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::Release), decltype(slots::kRelease)>());
    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::Reset), decltype(slots::kReset)>());
    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::Present), decltype(slots::kPresent)>());
    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::BeginScene), decltype(slots::kBeginScene)>());
    static_assert(SameShape<decltype(IDirect3DDevice9Vtbl::EndScene), decltype(slots::kEndScene)>());

    // Where a seam slot sits in an interface's table, and that it passes
    // what the entry there takes.
#define VELMORA_CHECK_SLOT(Table, Method, slot)                                                                     \
    static_assert(SlotOf(offsetof(Table, Method)) == (slot).index, #Table "::" #Method " slot");                   \
    static_assert(SameShape<decltype(Table::Method), decltype(slot)>(), #Table "::" #Method " arguments")

    VELMORA_CHECK_SLOT(IDirect3DDevice9Vtbl, CreateTexture, slots::kCreateTexture);

    VELMORA_CHECK_SLOT(IDirect3DTexture9Vtbl, GetSurfaceLevel, slots::texture::kGetSurfaceLevel);

    static_assert(sizeof(IDirect3DSurface9Vtbl) == 17 * code::kMethodEntrySize);
    VELMORA_CHECK_SLOT(IDirect3DSurface9Vtbl, AddRef, slots::kAddRef);
    VELMORA_CHECK_SLOT(IDirect3DSurface9Vtbl, Release, slots::kRelease);
    VELMORA_CHECK_SLOT(IDirect3DSurface9Vtbl, GetDesc, slots::surface::kGetDesc);
    VELMORA_CHECK_SLOT(IDirect3DSurface9Vtbl, LockRect, slots::surface::kLockRect);
    VELMORA_CHECK_SLOT(IDirect3DSurface9Vtbl, UnlockRect, slots::surface::kUnlockRect);

    static_assert(sizeof(ID3DXSpriteVtbl) == 14 * code::kMethodEntrySize);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, AddRef, slots::kAddRef);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, Release, slots::kRelease);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, Begin, slots::sprite::kBegin);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, Draw, slots::sprite::kDraw);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, Flush, slots::sprite::kFlush);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, End, slots::sprite::kEnd);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, OnLostDevice, slots::sprite::kOnLostDevice);
    VELMORA_CHECK_SLOT(ID3DXSpriteVtbl, OnResetDevice, slots::sprite::kOnResetDevice);

#undef VELMORA_CHECK_SLOT

    static_assert(sizeof(SurfaceDesc) == sizeof(D3DSURFACE_DESC));
    static_assert(offsetof(SurfaceDesc, format) == offsetof(D3DSURFACE_DESC, Format));
    static_assert(offsetof(SurfaceDesc, type) == offsetof(D3DSURFACE_DESC, Type));
    static_assert(offsetof(SurfaceDesc, usage) == offsetof(D3DSURFACE_DESC, Usage));
    static_assert(offsetof(SurfaceDesc, pool) == offsetof(D3DSURFACE_DESC, Pool));
    static_assert(offsetof(SurfaceDesc, multiSampleType) == offsetof(D3DSURFACE_DESC, MultiSampleType));
    static_assert(offsetof(SurfaceDesc, multiSampleQuality) == offsetof(D3DSURFACE_DESC, MultiSampleQuality));
    static_assert(offsetof(SurfaceDesc, width) == offsetof(D3DSURFACE_DESC, Width));
    static_assert(offsetof(SurfaceDesc, height) == offsetof(D3DSURFACE_DESC, Height));

    static_assert(sizeof(LockedRect) == sizeof(D3DLOCKED_RECT));
    static_assert(offsetof(LockedRect, pitch) == offsetof(D3DLOCKED_RECT, Pitch));
    static_assert(offsetof(LockedRect, bits) == offsetof(D3DLOCKED_RECT, pBits));

    static_assert(sizeof(Rect) == sizeof(RECT));
    static_assert(offsetof(Rect, left) == offsetof(RECT, left));
    static_assert(offsetof(Rect, top) == offsetof(RECT, top));
    static_assert(offsetof(Rect, right) == offsetof(RECT, right));
    static_assert(offsetof(Rect, bottom) == offsetof(RECT, bottom));

    static_assert(sizeof(Vector3) == sizeof(D3DXVECTOR3));
    static_assert(offsetof(Vector3, x) == offsetof(D3DXVECTOR3, x));
    static_assert(offsetof(Vector3, y) == offsetof(D3DXVECTOR3, y));
    static_assert(offsetof(Vector3, z) == offsetof(D3DXVECTOR3, z));

    static_assert(kUsageDynamic == D3DUSAGE_DYNAMIC);
    static_assert(kFormatA8R8G8B8 == D3DFMT_A8R8G8B8);
    static_assert(kPoolDefault == D3DPOOL_DEFAULT);
    static_assert(kPoolManaged == D3DPOOL_MANAGED);
    static_assert(kSpriteAlphaBlend == D3DXSPRITE_ALPHABLEND);
}
