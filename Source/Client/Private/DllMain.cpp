#include "Client/Private/Startup.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    switch (reason)
    {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        RunStartup();
        break;
    case DLL_PROCESS_DETACH:
        RunShutdown();
        break;
    default:
        break;
    }
    return TRUE;
}
