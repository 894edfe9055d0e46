#pragma once

#include <cstddef>
#include <string_view>

// Hands a text to the caller of an export: the text and its terminating zero
// go into `buffer` when `size` holds them (the buffer is left untouched
// otherwise); the size needed, the text's length plus 1, is returned.
std::size_t CopyTextResult(std::string_view text, char* buffer, std::size_t size) noexcept;
