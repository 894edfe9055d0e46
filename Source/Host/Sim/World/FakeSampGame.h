#pragma once

#include "Host/Public/SampDescriptors.h"

namespace host::sim
{
    // SA:MP's game object (pGame) and what the client asks of it: the mouse
    // cursor's mode and letting the player's input in again.
    class FakeSampGame
    {
    public:
        static FakeSampGame& Instance();

        // Places the object and its functions in the loaded samp.dll.
        void Define(const samp::Module& module);
    };
}
