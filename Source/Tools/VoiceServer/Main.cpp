/*
 * Picks the command from the first argument and hands the rest to RunServe or RunBot, or prints
 * help where it is asked for. Results become exit codes: 0 for help or the command's own code, 2
 * with a hint for a UsageError, and 1 with the message for any other std::exception.
 */
#include "Tools/VoiceServer/CommandLine.h"
#include "Tools/VoiceServer/Commands.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace
{
    using namespace voice::reference;

    std::string Usage()
    {
        return std::string("usage: ") + std::string(kProgram) +
               " serve [options] | bot [options] | <command> --help | --help\n\n"
               "The reference voice server of velmora and a scripted voice client for it.\n"
               "A reference peer for tests and test setups, not a production server.\n\n" +
               ServeHelp() + "\n" + BotHelp();
    }

    // Checks every argument after the command, so "serve --port x --help" shows help instead of
    // failing on the bad port.
    bool AsksForHelp(std::span<const std::string_view> arguments)
    {
        for (const std::string_view argument : arguments)
        {
            if (argument == "--help" || argument == "-h")
            {
                return true;
            }
        }
        return false;
    }
}

int main(int argc, char** argv)
{
    // argv[0], the program path, is skipped. The views point into argv, which stays valid until
    // main returns.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    try
    {
        if (arguments.empty())
        {
            throw UsageError("a command is needed: serve or bot");
        }
        const std::string_view command = arguments.front();
        const std::span<const std::string_view> rest = std::span(arguments).subspan(1);
        if (command == "--help" || command == "-h")
        {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        if (command == "serve")
        {
            if (AsksForHelp(rest))
            {
                std::fputs(ServeHelp().c_str(), stdout);
                return 0;
            }
            return RunServe(rest);
        }
        if (command == "bot")
        {
            if (AsksForHelp(rest))
            {
                std::fputs(BotHelp().c_str(), stdout);
                return 0;
            }
            return RunBot(rest);
        }
        // Any other first word, an option included, is a usage error.
        throw UsageError("unknown command '" + std::string(command) + "'; the commands are serve and bot");
    }
    catch (const UsageError& error)
    {
        // This handler comes before the std::exception one because UsageError derives from
        // std::runtime_error; the later handler would otherwise take it and give 1.
        std::fprintf(stderr, "%s: %s\n(%s --help shows the commands and their options)\n", kProgram,
                     error.what(), kProgram);
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
        return 1;
    }
}
