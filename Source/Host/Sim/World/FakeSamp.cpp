#include "Host/Sim/World/FakeSamp.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/GameSignatures.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Modules.h"
#include "Host/Public/SampOffsets.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

namespace host::sim
{
    namespace
    {
        constexpr std::uint32_t kNtHeadersOffset = 0x80;
        constexpr std::uint32_t kNetGameObjectSize = 0x1000;
    }

    FakeSamp& FakeSamp::Instance()
    {
        static FakeSamp samp;
        return samp;
    }

    GameAddress FakeSamp::Load(const std::string& buildName, std::uint32_t ntHeadersOffset)
    {
        if (base_ != 0)
        {
            return base_;
        }
        for (const samp::Build& build : samp::kBuilds)
        {
            if (build.name == buildName)
            {
                MapModuleImage(kSampImageBase, kSampImageSize, kSampCodeEnd - kSampImageBase);
                base_ = kSampImageBase;
                build_ = build.index;
                WritePeHeader(build.entryPoint, ntHeadersOffset);
                DefineFunctions();
                CreateObjects();
                ReadCommandLine();
                return base_;
            }
        }
        return 0;
    }

    void FakeSamp::WritePeHeader(GameAddress entryPoint, std::uint32_t ntHeadersOffset)
    {
        // Just the fields a loader and a reader of the entry point look at.
        SetPageProtection(base_, memory::kPageSize, memory::kReadWrite);
        memory::Write<std::uint16_t>(base_, 0x5A4D); // "MZ"
        // A damaged image may point its NT headers anywhere.
        memory::Write<std::uint32_t>(base_ + 0x3C, ntHeadersOffset);
        if (ntHeadersOffset != kNtHeadersOffset)
        {
            SetPageProtection(base_, memory::kPageSize, memory::kReadOnly);
            return;
        }
        const GameAddress nt = base_ + kNtHeadersOffset;
        memory::Write<std::uint32_t>(nt, 0x00004550);      // "PE\0\0"
        memory::Write<std::uint16_t>(nt + 0x04, 0x014C);   // i386
        memory::Write<std::uint16_t>(nt + 0x14, 0xE0);     // size of the optional header
        memory::Write<std::uint16_t>(nt + 0x16, 0x2102);   // executable, 32-bit, DLL
        memory::Write<std::uint16_t>(nt + 0x18, 0x010B);   // PE32
        memory::Write<std::uint32_t>(nt + 0x28, entryPoint);
        memory::Write<std::uint32_t>(nt + 0x34, base_);    // image base
        memory::Write<std::uint32_t>(nt + 0x50, kSampImageSize);
        SetPageProtection(base_, memory::kPageSize, memory::kReadOnly);
    }

    void FakeSamp::DefineFunctions()
    {
        // The command window's handling of entered text: commands and chat go
        // to the server from here.
        DefineFunction<samp::signatures::ProcessCommandInput>(
            base_ + samp::functions::kCmdWindowProcessInput[build_], [](GameAddress, GameAddress text) {
                trace::Record(
                    {{"type", "samp_command"}, {"text", ToUtf8(codepage::AnsiToWide(memory::ReadText(text)))}});
            });
        DefineFunction<samp::signatures::WindowProcedure>(
            WindowProcedure(), [](GameAddress window, std::uint32_t message, std::uint32_t wParam, std::int32_t lParam) {
                trace::Record({{"type", "samp_wndproc"},
                               {"hwnd", window},
                               {"msg", message},
                               {"wparam", wParam},
                               {"lparam", lParam}});
                return 0;
            });
    }

    void FakeSamp::ReadCommandLine()
    {
        // SA:MP takes its server, port, nickname and password from the
        // process's ANSI command line.
        const GameAddress kernel32 = modules::GetHandle(u"kernel32.dll");
        const GameAddress getCommandLine = modules::GetProcedure(kernel32, "GetCommandLineA");
        if (getCommandLine == 0)
        {
            return;
        }
        const std::string ansi = memory::ReadText(code::Call<Stdcall<GameAddress()>>(getCommandLine));
        trace::Record({{"type", "samp_command_line"}, {"text", ToUtf8(codepage::AnsiToWide(ansi))}});
    }

    void FakeSamp::CreateObjects()
    {
        cmdWindowObject_ = memory::Allocate(0x2000, memory::kReadWrite);
        dialogObject_ = memory::Allocate(memory::kPageSize, memory::kReadWrite);
        memory::Write<GameAddress>(base_ + samp::globals::kCmdWindow[build_], cmdWindowObject_);
        memory::Write<GameAddress>(base_ + samp::globals::kDialog[build_], dialogObject_);
    }

    void FakeSamp::SetInputOpen(bool open)
    {
        memory::Write<std::uint32_t>(cmdWindowObject_ + samp::members::kCmdWindowInputOpen[build_], open ? 1 : 0);
        trace::Record({{"type", "samp_input_open"}, {"open", open}});
    }

    void FakeSamp::SetDialogOpen(bool open)
    {
        memory::Write<std::uint32_t>(dialogObject_ + samp::members::kDialogActive[build_], open ? 1 : 0);
        trace::Record({{"type", "samp_dialog_open"}, {"open", open}});
    }

    void FakeSamp::SetNetGame(bool exists)
    {
        if (base_ == 0)
        {
            throw std::runtime_error("samp.dll is not loaded in the simulated process");
        }
        if (exists && netGameObject_ == 0)
        {
            netGameObject_ = memory::Allocate(kNetGameObjectSize, memory::kReadWrite);
        }
        memory::Write<GameAddress>(base_ + samp::globals::kNetGame[build_], exists ? netGameObject_ : 0);
        trace::Record({{"type", "net_game"}, {"exists", exists}});
    }

    GameAddress FakeSamp::WindowProcedure() const
    {
        return base_ + samp::functions::kWindowProcedure[build_];
    }
}
