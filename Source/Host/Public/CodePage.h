#pragma once

#include <string>
#include <string_view>

// Conversion between the system's ANSI code page and UTF-16.
// Windows uses the process code page (GetACP); elsewhere the code page is a
// host setting (Windows-1251 unless configured otherwise).
namespace host::codepage
{
    // Converts ANSI bytes to UTF-16 units. Bytes the code page does not define
    // are never an error: they map to the C1 control with the same value,
    // as the Windows conversion does for single-byte code pages.
    std::u16string AnsiToWide(std::string_view bytes);

    // Converts UTF-16 units to ANSI bytes. Every unit the code page cannot
    // represent becomes '?', as WideCharToMultiByte does by default.
    std::string WideToAnsi(std::u16string_view units);
}
