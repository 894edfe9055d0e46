#pragma once

// Whether the SAMPFUNCS plug-in's console is open. The plug-in is not bound
// yet, so its console is never open.
inline bool IsSampfuncsConsoleOpen()
{
    return false;
}
