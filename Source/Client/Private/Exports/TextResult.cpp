/*
 * Copies a text and its terminating zero into the caller's buffer when they fit, and returns the
 * size needed either way.
 */
#include "Client/Private/Exports/TextResult.h"

#include <cstring>

std::size_t CopyTextResult(std::string_view text, char* buffer, std::size_t size) noexcept
{
    const std::size_t needed = text.size() + 1;
    if (buffer != nullptr && size >= needed)
    {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    }
    return needed;
}
