#pragma once

#include <string>

// The ANSI code page of the simulated host. Windows takes it from the system
// settings; here it is an iconv encoding name, by default the value of the
// environment variable VELMORA_ANSI_CODEPAGE or else "CP1251".
namespace host::sim
{
    // Throws std::runtime_error, and keeps the current setting, when iconv
    // cannot convert between `iconvName` and UTF-16.
    void SetAnsiCodePage(std::string iconvName);
    std::string AnsiCodePage();
}
