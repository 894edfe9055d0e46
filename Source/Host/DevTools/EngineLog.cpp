/*
 * Writes an engine line to the client's Logger once it is initialized, otherwise to standard
 * error; any exception while logging is swallowed.
 */
#include "Host/DevTools/EngineLog.h"

#include "Shared/Public/Logger.h"

#include <cstdio>

void host::devtools::EngineLog(LogLevel level, std::string_view text)
{
    try
    {
        if (Singleton<Logger>::IsInitialized())
        {
            Singleton<Logger>::Get().Log(level, text, __FILE__, __LINE__);
            return;
        }
        std::fprintf(stderr, "[engine] %.*s\n", static_cast<int>(text.size()), text.data());
    }
    catch (...)
    {
    }
}
