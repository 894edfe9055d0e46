#pragma once

#include <string>
#include <string_view>

namespace host::win32
{
    // A zero-terminated wide copy of `text` in `storage`, for the W functions.
    inline const wchar_t* Wide(std::u16string_view text, std::wstring& storage)
    {
        storage.assign(text.begin(), text.end());
        return storage.c_str();
    }
}
