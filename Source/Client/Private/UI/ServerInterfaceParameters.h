#pragma once

#include "Shared/Public/BitStream.h"
#include "Shared/Public/BridgeValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The typed parameter lists of the server's web interfaces. Each parameter
// starts with a one-byte tag: 0 a 32-bit integer, 1 a 32-bit float, 2 true,
// 3 false, 4 a text (32-bit length, then its bytes in the ANSI code page),
// 5 a JSON value (the same layout, server to client only).
namespace server_interface
{
    enum class Tag : std::uint8_t
    {
        Int = 0,
        Float = 1,
        True = 2,
        False = 3,
        Text = 4,
        Any = 5,
    };

    // The parameters as the page's call takes them: `["int",5],["string","abc"]`
    // (without the enclosing brackets). A float is labelled "int" too; an
    // unknown tag gives `[]` and is followed by the next tag. A JSON value is
    // parsed and written back out, so that nothing but JSON reaches the page;
    // one that does not parse is `null`. A parameter cut off by the end of the
    // message ends the list.
    std::string RenderParameters(BitStream& parameters);

    // A name or text as a quoted literal the page reads: the `{:?}` form.
    std::string Quoted(std::string_view text);

    // The page's `cef.emit("srvint:sendEvent", name, [type, value], ...)` as
    // the parameters of the client's event message. Nothing (and an error
    // line) when an element after the name is not a list; elements of an
    // unknown type name are left out silently and values of the wrong type
    // with an error line. The name is element 1; the caller has checked that
    // it is a string.
    std::optional<BitStream> EncodePageParameters(const bridge::List& arguments);

    // The number the browser engine gives each kind of value, as its log
    // lines name them.
    std::uint32_t EngineTypeNumber(bridge::Type type) noexcept;
}
