#pragma once

#include "Host/Public/ExceptionHandling.h"

// A developer tool: logs every write to the game's table of model-info
// pointers, by guarding its pages and stepping over each write.
class ModelInfoWatcher
{
public:
    static void Start();

    // The vectored handler: a guard-page hit arms a single step, the single
    // step logs the write and guards the page again.
    static host::seh::Disposition OnException(host::seh::ExceptionPointers& pointers);

    static constexpr GameAddress kWatchedBegin = 0xA9B000;
    static constexpr GameAddress kWatchedEnd = 0xAAF000;
};
