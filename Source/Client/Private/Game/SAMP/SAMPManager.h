#pragma once

#include "Shared/Public/Singleton.h"

// Binds the system to the samp.dll in the process: finds the module and
// recognises its build.
class SAMPManager
{
    friend class Singleton<SAMPManager>;

private:
    SAMPManager() = default;
    void Initialize();
    void Terminate() {}
};
