#pragma once

#include "Shared/Public/LogLevel.h"

#include <string_view>

namespace host::devtools
{
    // A line of the engine's back end in the client's log; on the standard
    // error stream while the client's log is not open.
    void EngineLog(LogLevel level, std::string_view text);
}
