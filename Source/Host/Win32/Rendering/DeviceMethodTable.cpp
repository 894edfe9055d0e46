// Compile-time checks of the device's method table as the client addresses
// it (host::d3d9::slots) against <d3d9.h>. Nothing here becomes code.
//
// The C++ declaration of IDirect3DDevice9 gives no way to ask where a method
// sits in the table. With CINTERFACE the same header declares the interface
// in its C form instead: IDirect3DDevice9Vtbl, a struct with one function
// pointer per slot, written from the same method list as the C++ class (which
// ProxyIDirect3DDevice9 overrides, so it cannot be compiled in this file).
#define CINTERFACE

#include "Host/Public/Direct3D9.h"

#include <d3d9.h>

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
}
