#pragma once

#include "Host/Public/Code.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/Memory.h"

#include <cstdint>
#include <utility>

namespace host
{
    namespace code
    {
        constexpr std::uint32_t kMethodEntrySize = 4;

        // Where slot `slot` of the method table of `object` is kept: the table
        // pointer is the object's first field.
        inline GameAddress MethodEntryAddress(GameAddress object, std::uint32_t slot)
        {
            return memory::Read<GameAddress>(object) + slot * kMethodEntrySize;
        }

        // Calls slot `slot` of the object's method table with the signature
        // Sig, whose first argument is the object (thiscall for C++ classes,
        // stdcall for COM interfaces).
        template <typename Sig, typename... Args>
        typename Sig::Result CallMethod(GameAddress object, std::uint32_t slot, Args&&... args)
        {
            const GameAddress entry = memory::Read<GameAddress>(MethodEntryAddress(object, slot));
            return Call<Sig>(entry, object, std::forward<Args>(args)...);
        }
    }

    // One slot of a class's method table, with the signature of the methods
    // found there (the object first).
    template <typename S>
    struct MethodSlot
    {
        using Sig = S;

        std::uint32_t index = 0;

        GameAddress EntryAddress(GameAddress object) const
        {
            return code::MethodEntryAddress(object, index);
        }

        // The method the object's table holds in this slot now.
        GameFunction<Sig> Read(GameAddress object) const
        {
            return GameFunction<Sig>{memory::Read<GameAddress>(EntryAddress(object))};
        }

        template <typename... Args>
        typename Sig::Result Call(GameAddress object, Args&&... args) const
        {
            return code::CallMethod<Sig>(object, index, std::forward<Args>(args)...);
        }
    };
}
