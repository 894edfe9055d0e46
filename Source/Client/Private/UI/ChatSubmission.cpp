#include "Client/Private/UI/ChatSubmission.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Memory.h"

namespace
{
    // SA:MP sends what its command window's edit box holds, so the text goes
    // there first. SA:MP reads it from the game's memory.
    void SendThroughSamp(GameAddress cmdWindow, std::string_view ansiText)
    {
        const GameAddress editBox = SAMP::Resolve(samp::members::kCmdWindowEditBox).Read(cmdWindow);
        if (editBox == 0)
        {
            return;
        }
        const GameAddress buffer = host::memory::AllocateText(ansiText);
        if (buffer == 0)
        {
            return;
        }
        SAMP::Resolve(samp::functions::kEditBoxSetText).Call(editBox, buffer, false);
        host::memory::Free(buffer);
        SAMP::Resolve(samp::functions::kCmdWindowProcessInput).Call(cmdWindow);
    }
}

void ChatSubmission::Send(std::string_view ansiText)
{
    const bool clientCommand =
        Singleton<ChatCommands>::IsInitialized() && Singleton<ChatCommands>::Get().OfferTypedText(ansiText);
    const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow);
    if (cmdWindow == 0)
    {
        return;
    }
    if (!clientCommand)
    {
        SendThroughSamp(cmdWindow, ansiText);
    }
    // Whatever handled the line, the chat input is closed afterwards.
    SAMP::Resolve(samp::functions::kCmdWindowClose).Call(cmdWindow);
}
