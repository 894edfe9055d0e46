#include "Client/Private/UI/ChatSubmission.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameSignatures.h"
#include "Host/Public/Memory.h"


void ChatSubmission::Send(std::string_view ansiText)
{
    if (Singleton<ChatCommands>::IsInitialized() && Singleton<ChatCommands>::Get().OfferTypedText(ansiText))
    {
        return;
    }
    const GameAddress cmdWindow = SAMP::ReadGlobal(SAMP::kCmdWindow);
    if (cmdWindow == 0)
    {
        return;
    }
    // SA:MP reads the text from the game's memory.
    const GameAddress buffer = host::memory::AllocateText(ansiText);
    if (buffer == 0)
    {
        return;
    }
    host::code::Call<samp::signatures::ProcessCommandInput>(SAMP::Address(samp::functions::kCmdWindowProcessInput),
                                                             cmdWindow, buffer);
    host::memory::Free(buffer);
}
