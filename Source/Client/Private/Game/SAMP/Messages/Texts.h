#pragma once

#include "Shared/Public/BitStream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// Texts in SA:MP messages: a length of the given unsigned type, then that many
// bytes (ANSI, as they come; converting them is the reader's business).
namespace samp::messages
{
    // Reads the length and the bytes, or nothing: when the bytes are not all
    // there the read offset goes back to before the length and `text` keeps
    // its value.
    template <typename Length>
    bool ReadText(BitStream& stream, std::string& text)
    {
        const std::size_t start = stream.ReadOffset();
        Length length = 0;
        if (!stream.Read(length))
        {
            return false;
        }
        if (stream.BitsUnread() / 8 < length)
        {
            stream.SetReadOffset(start);
            return false;
        }
        std::string bytes(length, '\0');
        stream.ReadBytes(bytes.data(), bytes.size());
        text = std::move(bytes);
        return true;
    }

    // A text longer than its length can say is cut to the longest one it can,
    // so that the length always matches the bytes that follow.
    template <typename Length>
    void WriteText(BitStream& stream, std::string_view text)
    {
        const std::size_t length = std::min<std::size_t>(text.size(), std::numeric_limits<Length>::max());
        stream.Write(static_cast<Length>(length));
        stream.WriteBytes(text.data(), length);
    }
}
