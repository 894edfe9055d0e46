/*
 * Reads the process command line at start-up. The first argument after the program must be
 * nickname@host@port@password, or the process exits with code 1. Later arguments are matched
 * exactly against five developer switches. From the connection data it builds a SA:MP-style
 * command line, copies it into game memory, and hooks GetCommandLineA so that callers receive that
 * text.
 */
#include "Client/Private/CommandLine.h"

#include "Host/Public/Memory.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

#include <array>
#include <utility>

namespace
{
    // Finds the next '@' strictly after position after. If after is kNotFound, or nothing follows
    // it, the result is kNotFound, so one missing separator makes every later one missing.
    std::uint32_t FindSeparator(std::u16string_view text, std::uint32_t after)
    {
        if (after == CommandLine::kNotFound || after + 1 >= text.size())
        {
            return CommandLine::kNotFound;
        }
        const std::size_t found = text.find(u'@', after + 1);
        return found == std::u16string_view::npos ? CommandLine::kNotFound : static_cast<std::uint32_t>(found);
    }

    std::string ToAnsi(const std::u16string& text)
    {
        return String(std::u16string_view(text)).ToString(Encoding::Ansi);
    }
}

std::optional<CommandLine::ConnectInfo> CommandLine::ParseConnectInfo(std::u16string_view argument,
                                                                      Separators& separators)
{
    // The nickname ends at the first '@', the host and the port at the next two, and the password
    // takes everything after the third, '@' included. For example, "a@b@7777@x@y" gives host "b",
    // port "7777" and password "x@y".
    const std::size_t first = argument.find(u'@');
    separators.ipBegin = first == std::u16string_view::npos ? kNotFound : static_cast<std::uint32_t>(first);
    separators.portBegin = FindSeparator(argument, separators.ipBegin);
    separators.pwBegin = FindSeparator(argument, separators.portBegin);
    // Fields may be empty: "@@@" parses with all four fields empty.
    if (separators.pwBegin == kNotFound)
    {
        return std::nullopt;
    }
    ConnectInfo info;
    info.nickname = argument.substr(0, separators.ipBegin);
    info.host = argument.substr(separators.ipBegin + 1, separators.portBegin - separators.ipBegin - 1);
    info.port = argument.substr(separators.portBegin + 1, separators.pwBegin - separators.portBegin - 1);
    info.password = argument.substr(separators.pwBegin + 1);
    return info;
}

std::string CommandLine::BuildSampCommandLine(const ConnectInfo& info)
{
    std::string line = "-c";
    line += " -n " + ToAnsi(info.nickname);
    line += " -h " + ToAnsi(info.host);
    line += " -p " + ToAnsi(info.port);
    // An empty password leaves out -z entirely.
    if (!info.password.empty())
    {
        line += " -z " + ToAnsi(info.password);
    }
    return line;
}

void CommandLine::Initialize()
{
    // Index 0 is the program itself.
    const std::vector<std::u16string> arguments = host::system::SplitCommandLine(host::system::CommandLine());

    // A missing argument is invalid connection data like any other.
    const std::u16string connectArgument = arguments.size() > 1 ? arguments[1] : std::u16string();
    Separators separators{};
    const std::optional<ConnectInfo> info = ParseConnectInfo(connectArgument, separators);
    if (!info)
    {
        LOG_CRITICAL("Invalid connect info: {:?}", String(std::u16string_view(connectArgument)));
        LOG_DEBUG(" ipBegin={} portBegin={} pwBegin={}", separators.ipBegin, separators.portBegin,
                  separators.pwBegin);
        host::system::ExitProcess(1);
    }
    connectInfo_ = *info;

    const std::array<std::pair<std::u16string_view, bool*>, 5> switches = {{
        {u"--vlm-debug", &debug_},
        {u"--vlm-localhostui", &localhostUI_},
        {u"--vlm-dbgwait", &debuggerWait_},
        {u"--vlm-enable-ms_modelInfoPtrs-watcher", &modelInfoWatcher_},
        {u"--vlm-original-user-files-directory", &originalUserFilesDirectory_},
    }};
    // Switches start at index 2, after the program and the connection argument. Unknown arguments
    // are ignored, and a repeated switch just sets its flag again.
    for (std::size_t i = 2; i < arguments.size(); ++i)
    {
        for (const auto& [name, flag] : switches)
        {
            if (arguments[i] == name)
            {
                *flag = true;
            }
        }
    }

    sampCommandLine_ = BuildSampCommandLine(connectInfo_);
    // The text lives in the game's memory for the rest of the process.
    sampCommandLineText_ = host::memory::AllocateText(sampCommandLine_);

    if (const auto getCommandLine = winapi::kGetCommandLineA.Resolve())
    {
        getCommandLineHook_.SetTarget(*getCommandLine);
    }
    // The original is never called; the hook returns the text built above.
    getCommandLineHook_.SetHandler([this](FunctionHook<GetCommandLineASignature>::Original) {
        return sampCommandLineText_;
    });
    getCommandLineHook_.Install();
}
