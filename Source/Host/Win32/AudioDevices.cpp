#include "Host/Public/AudioDevices.h"

// Audio devices open in miniaudio's default context (ma_device_init with a
// null context): the system's default devices, on the first back end that
// works (WASAPI, then DirectSound, then WinMM).
ma_context* host::audio::DeviceContext()
{
    return nullptr;
}

// At process exit (DLL_PROCESS_DETACH with a non-null reserved argument)
// Windows has already ended every other thread, miniaudio's device threads
// among them: ma_device_uninit would wait for them for ever.
bool host::audio::CanCloseDevicesAtExit()
{
    return false;
}
