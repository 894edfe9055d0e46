#include "Client/Private/Startup.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    switch (reason)
    {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        RunStartup();
        break;
    case DLL_PROCESS_DETACH:
        // A null reserved argument means FreeLibrary, not process exit.
        RunShutdown(reserved != nullptr);
        break;
    default:
        break;
    }
    return TRUE;
}
