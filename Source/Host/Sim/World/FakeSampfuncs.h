#pragma once

#include "Host/Public/GameAddress.h"

#include <atomic>

// The SAMPFUNCS plug-in some players load: a module "SAMPFUNCS.asi" that
// exports SAMPFUNCS::isConsoleOpened, which answers whether its console is
// open.
namespace host::sim
{
    class FakeSampfuncs
    {
    public:
        static FakeSampfuncs& Instance();

        // Maps the module and names its export (once); returns its base.
        GameAddress Load();

        // The plug-in's console opens or closes (whether or not it is loaded).
        void SetConsoleOpen(bool open) noexcept
        {
            consoleOpen_ = open;
        }

    private:
        GameAddress base_ = 0;
        std::atomic<bool> consoleOpen_ = false;
    };
}
