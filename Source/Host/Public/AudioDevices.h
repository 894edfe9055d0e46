#pragma once

// miniaudio's context type, as miniaudio.h declares it.
struct ma_context;

namespace host::audio
{
    // The context the system opens its audio devices in (ma_device_init's
    // first argument). On Windows it is null: miniaudio's default context and
    // the system's default devices. The simulated process answers its own
    // context on miniaudio's custom back end, whose microphone plays what the
    // scenario gives and whose speakers record to a WAV file.
    ma_context* DeviceContext();

    // Whether devices may still be closed while the process terminates. On
    // Windows they may not: by then the process's other threads, miniaudio's
    // among them, are gone, and closing a device waits for its thread.
    bool CanCloseDevicesAtExit();
}
