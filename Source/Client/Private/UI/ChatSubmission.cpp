#include "Client/Private/UI/ChatSubmission.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameSignatures.h"
#include "Host/Public/Memory.h"

#include <string>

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
    const std::string text(ansiText);
    const GameAddress buffer = host::memory::Allocate(text.size() + 1, host::memory::kReadWrite);
    if (buffer == 0)
    {
        return;
    }
    host::memory::WriteBytes(buffer, text.c_str(), text.size() + 1);
    host::code::Call<samp::signatures::ProcessCommandInput>(SAMP::Address(samp::functions::kCmdWindowProcessInput),
                                                             cmdWindow, buffer);
    host::memory::Free(buffer);
}
