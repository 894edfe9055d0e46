#pragma once

#include "Shared/Public/Singleton.h"
#include "Shared/Public/String.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Client-side chat commands: "/name arguments" typed in the chat is handled
// here when the name is registered, instead of going to the server.
class ChatCommands
{
    friend class Singleton<ChatCommands>;

public:
    using Handler = std::function<void(const String& arguments)>;

    // The first registration of a name wins; later ones are dropped.
    void Register(const std::string& name, Handler handler);
    void Unregister(const std::string& name);

    // Runs the command `name` with `arguments` (ANSI text). False when no such
    // command is registered.
    bool Execute(const std::string& name, std::string_view arguments);

    // Offers typed chat text: "/name rest" runs a registered command. True when
    // the text was consumed.
    bool OfferTypedText(std::string_view text);

private:
    ChatCommands() = default;
    void Initialize() {}
    void Terminate() {}

    std::unordered_map<std::string, Handler> commands_;
};
