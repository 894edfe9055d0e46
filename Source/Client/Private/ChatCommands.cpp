#include "Client/Private/ChatCommands.h"

#include "Shared/Public/Logger.h"

#include <exception>

void ChatCommands::Register(const std::string& name, Handler handler)
{
    commands_.try_emplace(name, std::move(handler));
}

void ChatCommands::Unregister(const std::string& name)
{
    commands_.erase(name);
}

bool ChatCommands::Execute(const std::string& name, std::string_view arguments)
{
    const auto found = commands_.find(name);
    if (found == commands_.end())
    {
        return false;
    }
    // The arguments end at their first zero byte, as the C text they come from.
    const std::string_view text = arguments.substr(0, arguments.find('\0'));
    const Handler handler = found->second;
    // A command that fails (bad arguments, say) is reported; the game goes on.
    try
    {
        handler(String(text, Encoding::Ansi));
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Chat command {:?} failed: {}", name, e.what());
    }
    return true;
}

bool ChatCommands::OfferTypedText(std::string_view text)
{
    if (text.empty() || text.front() != '/')
    {
        return false;
    }
    const std::string_view command = text.substr(1);
    const std::size_t space = command.find(' ');
    const std::string name(command.substr(0, space));
    const std::string_view arguments = space == std::string_view::npos ? std::string_view() : command.substr(space + 1);
    return Execute(name, arguments);
}
