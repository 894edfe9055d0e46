#pragma once

#include <string>
#include <string_view>

namespace host::sim
{
    // UTF-16 to UTF-8 and back for the simulated host's records and paths;
    // lone surrogates become U+FFFD.
    std::string ToUtf8(std::u16string_view text);
    std::u16string ToUtf16(std::string_view text);
}
