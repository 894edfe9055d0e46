/*
 * Carries out the host's system calls for the simulated process. Message boxes, breakpoints and
 * key-container deletion record trace events. Exit, the clocks, the debugger flag, yielding and
 * the command line go to the current sim::Process. SplitCommandLine turns a UTF-16 command line
 * into the program name and its arguments. MessageText looks codes up in a small fixed table of
 * system texts.
 */
#include "Host/Public/System.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

namespace host::system
{
    // Nothing is shown or waited for: the call is only traced, and the caller gets the same answer
    // whatever buttons the flags ask for.
    int MessageBox(std::u16string_view text, std::u16string_view caption, std::uint32_t flags)
    {
        sim::trace::Record(
            {{"type", "msgbox"}, {"title", sim::ToUtf8(caption)}, {"text", sim::ToUtf8(text)}, {"flags", flags}});
        return 1; // IDOK
    }

    void ExitProcess(std::uint32_t code)
    {
        sim::Process::Current().Exit(code, true);
    }

    // The two exits differ only in the flag they hand to Process::Exit.
    void TerminateProcess(std::uint32_t code)
    {
        sim::Process::Current().Exit(code, false);
    }

    std::uint32_t TimeGetTime()
    {
        return sim::Process::Current().NowMs();
    }

    std::uint32_t TickCount()
    {
        // The simulated process has one clock.
        return sim::Process::Current().NowMs();
    }

    bool IsDebuggerPresent()
    {
        return sim::Process::Current().DebuggerPresent();
    }

    void SwitchToThread()
    {
        sim::Process::Current().Yield();
    }

    void BreakpointTrap()
    {
        // The event is recorded before the Exit call, so the trace holds it whatever Exit does to
        // the rest of the run.
        sim::trace::Record({{"type", "breakpoint"}});
        sim::Process::Current().Exit(0x80000003, false);
    }

    std::u16string CommandLine()
    {
        // Returns a copy of the configured command line, so callers cannot change the
        // configuration through it.
        return sim::Process::Current().Config().commandLine;
    }

    void DeleteSampKeyContainer()
    {
        // Only traced; no simulated state changes.
        sim::trace::Record({{"type", "key_container_deleted"}, {"container", "SAMP"}});
    }
}

// The splitting rules of CommandLineToArgvW.
std::vector<std::u16string> host::system::SplitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> arguments;
    std::size_t at = 0;
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };

    // The program name: up to the closing quote if it starts with one, else up
    // to the first blank. Backslashes are plain characters here.
    std::u16string program;
    // Example: for `"C:\a b\x.exe" -v` the program is `C:\a b\x.exe`, and scanning goes on after
    // the closing quote.
    if (at < line.size() && line[at] == u'"')
    {
        ++at;
        while (at < line.size() && line[at] != u'"')
        {
            program += line[at++];
        }
        // An unclosed quote makes the rest of the line the program name.
        if (at < line.size())
        {
            ++at;
        }
    }
    else
    {
        while (at < line.size() && !isBlank(line[at]))
        {
            program += line[at++];
        }
    }
    // The program name is always the first element, even when empty: an empty line gives {""}, and
    // so does a line that starts with a blank.
    arguments.push_back(program);

    for (;;)
    {
        while (at < line.size() && isBlank(line[at]))
        {
            ++at;
        }
        if (at >= line.size())
        {
            break;
        }
        std::u16string argument;
        bool quoted = false;
        // Blanks end an argument only outside quotes, and quotes can open and close in the middle
        // of one: a"b c"d gives `ab cd`.
        while (at < line.size() && (quoted || !isBlank(line[at])))
        {
            if (line[at] == u'\\')
            {
                std::size_t backslashes = 0;
                while (at < line.size() && line[at] == u'\\')
                {
                    ++backslashes;
                    ++at;
                }
                // Example: three backslashes and a quote give one backslash and a literal quote.
                // Two backslashes and a quote give one backslash, and the quote is left for the
                // next pass, where it toggles quoting.
                if (at < line.size() && line[at] == u'"')
                {
                    // 2n backslashes and a quote: n backslashes, the quote toggles;
                    // 2n+1: n backslashes and a literal quote.
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1)
                    {
                        argument += u'"';
                        ++at;
                    }
                }
                else
                {
                    // Backslashes before anything else stay as written: a\\b keeps both.
                    argument.append(backslashes, u'\\');
                }
                continue;
            }
            if (line[at] == u'"')
            {
                // Example: "a""b" opens quoting, takes a, turns the pair into a literal quote and
                // closes quoting, takes b, then reopens quoting at the last quote, which the end
                // of the line leaves open. The result is a"b.
                if (quoted && at + 1 < line.size() && line[at + 1] == u'"')
                {
                    // "" inside quotes is a literal quote and ends the quoted part.
                    argument += u'"';
                    quoted = false;
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            argument += line[at++];
        }
        // An argument made only of quotes, such as "", is pushed as an empty string rather than
        // dropped.
        arguments.push_back(argument);
    }
    return arguments;
}

std::u16string host::system::MessageText(std::uint32_t code)
{
    // The system's texts of the codes the simulated process gives; Direct3D's
    // own codes have none in the system's table, as on Windows.
    struct Known
    {
        std::uint32_t code;
        const char16_t* text;
    };
    // Codes are compared exactly, so a plain Win32 code and its HRESULT form would need separate
    // entries.
    static constexpr Known kKnown[] = {
        {0x80004005, u"Unspecified error"},
        {0x8007000E, u"Not enough memory resources are available to complete this operation."},
        {0x80070057, u"The parameter is incorrect."},
        {0x80070002, u"The system cannot find the file specified."},
        {126, u"The specified module could not be found."},
    };
    for (const Known& known : kKnown)
    {
        if (known.code == code)
        {
            return known.text;
        }
    }
    // An empty string tells the caller there is no system text for the code.
    return {};
}
