#include "Host/Public/KnownFolders.h"
#include "Host/Public/System.h"
#include "Host/Public/Window.h"

#include "Host/Sim/SimProcess.h"
#include "Host/Sim/Trace.h"
#include "Host/Sim/WideText.h"

namespace host::system
{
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

    void TerminateProcess(std::uint32_t code)
    {
        sim::Process::Current().Exit(code, false);
    }

    std::uint32_t TimeGetTime()
    {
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
        sim::trace::Record({{"type", "breakpoint"}});
        sim::Process::Current().Exit(0x80000003, false);
    }

    std::u16string CommandLine()
    {
        return sim::Process::Current().Config().commandLine;
    }

    void DeleteSampKeyContainer()
    {
        sim::trace::Record({{"type", "key_container_deleted"}, {"container", "SAMP"}});
    }
}

namespace host::window
{
    GameAddress GetForegroundWindow()
    {
        return sim::Process::Current().foregroundWindow;
    }
}

namespace host::folders
{
    std::filesystem::path LocalAppData()
    {
        return sim::Process::Current().Config().localAppData;
    }

    std::filesystem::path Documents()
    {
        return sim::Process::Current().Config().documents;
    }
}
