#pragma once

#include "Host/Public/Boundary.h"
#include "Shared/Public/Logger.h"

#include <exception>
#include <string_view>
#include <utility>

// Runs the body of an export. Whatever it raises stays inside: the failure is
// logged with the export's name and the caller gets `neutral`. (A fault of
// the simulated process passes on, as a structured exception would.)
template <typename T, typename Body>
T GuardExport(std::string_view name, T neutral, Body&& body)
{
    try
    {
        return std::forward<Body>(body)();
    }
    catch (...)
    {
        host::boundary::detail::PassProcessFault();
        try
        {
            try
            {
                throw;
            }
            catch (const std::exception& e)
            {
                LOG_ERROR("{} failed: {}", name, e.what());
            }
            catch (...)
            {
                LOG_ERROR("{} failed", name);
            }
        }
        catch (...)
        {
            // Not even the log could take it; the neutral result still goes back.
        }
    }
    return neutral;
}

// The same for an export without a result.
template <typename Body>
void GuardExport(std::string_view name, Body&& body)
{
    GuardExport(name, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}
