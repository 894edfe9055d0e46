/*
 * Ranks log severities from Trace (0) up to Critical (5).
 */
#pragma once

#include <cstdint>

enum class LogLevel : std::int32_t
{
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
};
