#pragma once

#include <chrono>

// The monotonic clock voice chat times its datagrams, arrivals and sounds by.
using VoiceClock = std::chrono::steady_clock;
