#pragma once

#include <string>
#include <string_view>

namespace host::symbols
{
    // UnDecorateSymbolName with UNDNAME_NO_ARGUMENTS over a decorated type name
    // without its leading ".", e.g. "?AVruntime_error@std@@" gives
    // "class std::runtime_error".
    std::string UndecorateTypeName(std::string_view decorated);
}
