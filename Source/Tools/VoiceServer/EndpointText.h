#pragma once

#include "Host/Public/UdpSocket.h"

#include <string>
#include <string_view>

namespace voice::reference
{
    // "127.0.0.1:8000".
    std::string FormatEndpoint(const host::net::Endpoint& endpoint);
    // Dotted IPv4 text, a colon and a decimal port from 1 to 65535; false
    // (and `endpoint` untouched) for anything else.
    bool ParseEndpoint(std::string_view text, host::net::Endpoint& endpoint) noexcept;
    // A decimal port, 0 to 65535.
    bool ParsePort(std::string_view text, std::uint16_t& port) noexcept;
}
