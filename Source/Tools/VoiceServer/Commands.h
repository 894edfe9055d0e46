#pragma once

#include <span>
#include <string>
#include <string_view>

// The commands of velmora-voice-server. Each answers the exit code; a
// UsageError or std::runtime_error it throws is reported by main.
namespace voice::reference
{
    inline constexpr char kProgram[] = "velmora-voice-server";

    std::string ServeHelp();
    int RunServe(std::span<const std::string_view> arguments);

    std::string BotHelp();
    int RunBot(std::span<const std::string_view> arguments);
}
