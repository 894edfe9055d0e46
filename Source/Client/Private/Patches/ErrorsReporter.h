#pragma once

#include "Shared/Public/RegisterHook.h"
#include "Shared/Public/Singleton.h"

// Watches the moment the game sets up RenderWare's camera and its rasters,
// which fails on some machines, and writes what went wrong to the log. It
// changes none of the game's values.
class ErrorsReporter
{
    friend class Singleton<ErrorsReporter>;

public:
    // The camera's creation goes through the client, and the camera is
    // checked once the game has set it up.
    void ApplyPatches();

private:
    ErrorsReporter() = default;
    void Initialize();
    // The hook stays: the game's code jumps through it.
    void Terminate() {}

    RegisterHook cameraCheck_;
};
