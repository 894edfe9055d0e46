// What the client asks of SA:MP's objects.
#include "Client/Private/Game/SAMP/SAMP.h"

bool SAMP::IsChatInputOpen()
{
    const GameAddress cmdWindow = ReadGlobal(samp::globals::kCmdWindow);
    // A missing command window counts as closed here, unlike in IsChatInputOrDialogOpen.
    return cmdWindow != 0 && Resolve(samp::members::kCmdWindowInputOpen).Read(cmdWindow) != 0;
}

bool SAMP::IsDialogOpen()
{
    const GameAddress dialog = ReadGlobal(samp::globals::kDialog);
    return dialog != 0 && Resolve(samp::members::kDialogActive).Read(dialog) != 0;
}

bool SAMP::IsChatInputOrDialogOpen()
{
    // Either global still 0 is enough: with a command window but no dialog yet, the result is
    // true.
    if (ReadGlobal(samp::globals::kCmdWindow) == 0 || ReadGlobal(samp::globals::kDialog) == 0)
    {
        return true;
    }
    return IsChatInputOpen() || IsDialogOpen();
}
