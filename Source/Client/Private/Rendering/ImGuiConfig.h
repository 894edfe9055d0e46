#pragma once

// Dear ImGui's build configuration for the client.

#include "Client/Private/Crashes/BreakHandlers.h"

// A broken ImGui invariant is a crash of the client, reported like any other.
#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : ::OnAssertionFailure(#_EXPR, __FILE__, __LINE__))
