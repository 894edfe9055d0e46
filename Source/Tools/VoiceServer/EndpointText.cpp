/*
 * Writes and reads the "a.b.c.d:port" text of an endpoint.
 */
#include "Tools/VoiceServer/EndpointText.h"

#include <charconv>

namespace voice::reference
{
    std::string FormatEndpoint(const host::net::Endpoint& endpoint)
    {
        const std::uint32_t a = endpoint.address;
        return std::to_string(a >> 24) + '.' + std::to_string((a >> 16) & 0xFF) + '.' +
               std::to_string((a >> 8) & 0xFF) + '.' + std::to_string(a & 0xFF) + ':' + std::to_string(endpoint.port);
    }

    bool ParsePort(std::string_view text, std::uint16_t& port) noexcept
    {
        unsigned value = 0;
        // from_chars refuses signs and spaces, the end check refuses trailing text, and an empty
        // text fails too. So "80" passes, while "80x", "-1" and "65536" do not.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 65535)
        {
            return false;
        }
        port = static_cast<std::uint16_t>(value);
        return true;
    }

    bool ParseEndpoint(std::string_view text, host::net::Endpoint& endpoint) noexcept
    {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
        {
            return false;
        }
        host::net::Endpoint parsed;
        if (!host::net::ParseIPv4(text.substr(0, colon), parsed.address) ||
            !ParsePort(text.substr(colon + 1), parsed.port) || parsed.port == 0)
        {
            return false;
        }
        endpoint = parsed;
        return true;
    }
}
