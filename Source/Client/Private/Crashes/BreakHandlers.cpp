/*
 * Logs an assertion failure or an unreachable point with its source location, when the logger
 * exists, then stops the process through Stop. Stop uses a breakpoint trap while the crash handler
 * singleton is not initialized, and a manual crash with a short reason otherwise.
 */
#include "Client/Private/Crashes/BreakHandlers.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Crashes/CrashLog.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"

namespace
{
    [[noreturn]] void Stop(const char* reason)
    {
        if (!Singleton<CrashHandler>::IsInitialized())
        {
            // Should the trap return, control falls through to ManualCrash, which is static and
            // uses no member of the singleton.
            host::system::BreakpointTrap();
        }
        CrashHandler::ManualCrash(reason);
    }
}

void OnAssertionFailure(const char* expression, const char* file, int line)
{
    if (Singleton<Logger>::IsInitialized())
    {
        LogSafely([&] { LOG_ERROR("Assertation failure! Expression: {}", expression); });
        LogSafely([&] { LOG_ERROR("In {}:{}", file, line); });
    }
    Stop("Assertation failure");
}

void OnUnreachable(const char* file, int line)
{
    if (Singleton<Logger>::IsInitialized())
    {
        LogSafely([] { LOG_ERROR("Reached unreachable code!"); });
        LogSafely([&] { LOG_ERROR("In {}:{}", file, line); });
    }
    Stop("Reached unreachable code");
}
