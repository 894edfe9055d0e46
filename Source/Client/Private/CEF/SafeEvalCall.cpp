#include "Client/Private/CEF/SafeEvalCall.h"

#include <fmt/format.h>

std::string SafeEvalCall(std::string_view code)
{
    const std::string quoted = fmt::format("SafeEval({:?})", code);
    // The debug form writes code points above 0xFFFF as \UHHHHHHHH, which a
    // script would read as the letter U and the digits: they become
    // \u{HHHHHHHH}.
    std::string call;
    call.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i)
    {
        if (quoted[i] != '\\' || i + 1 >= quoted.size())
        {
            call.push_back(quoted[i]);
            continue;
        }
        if (quoted[i + 1] == 'U' && i + 10 <= quoted.size())
        {
            call += "\\u{";
            call.append(quoted, i + 2, 8);
            call.push_back('}');
            i += 9;
            continue;
        }
        // Any other escape stays as it is, its second character included.
        call.push_back(quoted[i]);
        call.push_back(quoted[i + 1]);
        ++i;
    }
    return call;
}
