#pragma once

#include <string_view>

namespace uihost
{
    // The name of the engine binding the bridge sends through. The bridge
    // script takes it off the page's global object at the first call of
    // `cef.emit`.
    inline constexpr std::string_view kBindingName = "__velmoraEmit";

    // The script that installs `cef` with its one function `emit` in every
    // document and frame. `cef.emit(...)` converts its arguments (booleans,
    // strings, numbers as 32-bit integers where they fit and doubles
    // elsewhere, arrays as lists, anything else null) and sends them through
    // the binding; it returns undefined and never throws.
    std::string_view BridgeScript();
}
