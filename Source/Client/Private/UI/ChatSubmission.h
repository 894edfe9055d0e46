#pragma once

#include <string_view>

// Where a line of chat text goes once the player (or a hotkey) sends it:
// client commands first, then SA:MP's command window, which sends commands
// and chat to the server. The chat input is closed afterwards.
class ChatSubmission
{
public:
    // `ansiText` is in the ANSI code page, as SA:MP's text is.
    static void Send(std::string_view ansiText);
};
