#pragma once

// Ends the process when code finds itself where it must never be. With the
// crash handler up this is a manual crash; before it, a breakpoint trap.
[[noreturn]] void OnAssertionFailure(const char* expression, const char* file, int line);
[[noreturn]] void OnUnreachable(const char* file, int line);

#define VLM_UNREACHABLE() ::OnUnreachable(__FILE__, __LINE__)
