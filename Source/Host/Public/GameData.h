#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Memory.h"

#include <cstdint>

// Data of the game process described once: a variable at a fixed address, a
// field of a structure at an offset, a table of entries. Each carries the
// type it holds, so readers and writers never pair an address with a type by
// hand.
namespace host
{
    // A value the game keeps at a fixed address.
    template <typename T>
    struct GameVariable
    {
        using Type = T;

        GameAddress address = 0;

        T Read() const
        {
            return memory::Read<T>(address);
        }

        void Write(const T& value) const
        {
            memory::Write<T>(address, value);
        }
    };

    // A field of a structure: its offset from the start of the object and its
    // type. T may be a type the client does not mirror (declared only); then
    // only the field's address is available.
    template <typename T>
    struct Member
    {
        using Type = T;

        std::uint32_t offset = 0;

        GameAddress Address(GameAddress object) const
        {
            return object + offset;
        }

        T Read(GameAddress object) const
        {
            return memory::Read<T>(object + offset);
        }

        void Write(GameAddress object, const T& value) const
        {
            memory::Write<T>(object + offset, value);
        }

        // Entry `index` of an array of T that starts at this field.
        constexpr Member At(std::uint32_t index) const
        {
            return Member{offset + index * static_cast<std::uint32_t>(sizeof(T))};
        }
    };

    // A table of `count` entries of T at a fixed address.
    template <typename T>
    struct GameArray
    {
        using Type = T;

        GameAddress address = 0;
        std::uint32_t count = 0;

        GameAddress At(std::uint32_t index) const
        {
            return address + index * static_cast<std::uint32_t>(sizeof(T));
        }

        // The address just past the last entry.
        GameAddress End() const
        {
            return At(count);
        }

        T Read(std::uint32_t index) const
        {
            return memory::Read<T>(At(index));
        }

        void Write(std::uint32_t index, const T& value) const
        {
            memory::Write<T>(At(index), value);
        }
    };
}
