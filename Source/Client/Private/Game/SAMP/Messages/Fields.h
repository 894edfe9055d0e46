#pragma once

#include "Client/Private/Game/SAMP/Messages/Texts.h"
#include "Shared/Public/BitStream.h"

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>

// A message layout as one list of its members, in wire order, which both
// reading and writing walk, so the two cannot disagree:
//
//     constexpr auto kLayout = Layout(&ServerJoin::playerId, &ServerJoin::colour,
//                                     &ServerJoin::npc, Text8(&ServerJoin::name));
//     ReadFields(stream, message, kLayout);   // false at the first member that does not fit
//     WriteFields(stream, message, kLayout);
//
// Numbers are their little-endian bytes, a bool is one bit, an array its
// elements in order, a text member its length (u8 or u16) and bytes. A
// member is read whole or not at all.
namespace samp::messages::fields
{
    template <typename Length, typename Message>
    struct TextMember
    {
        std::string Message::*member;
    };

    template <typename Message>
    constexpr TextMember<std::uint8_t, Message> Text8(std::string Message::*member)
    {
        return {member};
    }

    template <typename Message>
    constexpr TextMember<std::uint16_t, Message> Text16(std::string Message::*member)
    {
        return {member};
    }

    template <typename... Members>
    constexpr std::tuple<Members...> Layout(Members... members)
    {
        return {members...};
    }

    template <typename T>
    bool ReadValue(BitStream& stream, T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            return stream.ReadBit(value);
        }
        else
        {
            return stream.Read(value);
        }
    }

    // All the elements or none: a short stream leaves `values` and the read
    // offset as they were.
    template <typename T, std::size_t N>
    bool ReadValue(BitStream& stream, std::array<T, N>& values)
    {
        const std::size_t start = stream.ReadOffset();
        std::array<T, N> read = values;
        for (T& value : read)
        {
            if (!ReadValue(stream, value))
            {
                stream.SetReadOffset(start);
                return false;
            }
        }
        values = read;
        return true;
    }

    template <typename T>
    void WriteValue(BitStream& stream, const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            stream.WriteBit(value);
        }
        else
        {
            stream.Write(value);
        }
    }

    template <typename T, std::size_t N>
    void WriteValue(BitStream& stream, const std::array<T, N>& values)
    {
        for (const T& value : values)
        {
            WriteValue(stream, value);
        }
    }

    template <typename Message, typename T>
    bool ReadMember(BitStream& stream, Message& message, T Message::*member)
    {
        return ReadValue(stream, message.*member);
    }

    template <typename Message, typename Length>
    bool ReadMember(BitStream& stream, Message& message, TextMember<Length, Message> text)
    {
        return ReadText<Length>(stream, message.*(text.member));
    }

    template <typename Message, typename T>
    void WriteMember(BitStream& stream, const Message& message, T Message::*member)
    {
        WriteValue(stream, message.*member);
    }

    template <typename Message, typename Length>
    void WriteMember(BitStream& stream, const Message& message, TextMember<Length, Message> text)
    {
        WriteText<Length>(stream, message.*(text.member));
    }

    template <typename Message, typename... Members>
    bool ReadFields(BitStream& stream, Message& message, const std::tuple<Members...>& layout)
    {
        return std::apply([&](const auto&... member) { return (ReadMember(stream, message, member) && ...); },
                          layout);
    }

    template <typename Message, typename... Members>
    void WriteFields(BitStream& stream, const Message& message, const std::tuple<Members...>& layout)
    {
        std::apply([&](const auto&... member) { (WriteMember(stream, message, member), ...); }, layout);
    }
}
