/*
 * Maps a simulated kernel32 image, registers it under the module name carried by the
 * GetCommandLineA descriptor, and exports GetCommandLineA at a fixed address inside it. Everything
 * happens in the single InstallKernel32 call.
 */
#include "Host/Sim/World/FakeKernel32.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SystemFunction.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/SimModules.h"

namespace host::sim
{
    namespace
    {
        constexpr GameAddress kKernel32Base = 0x30000000;
        constexpr std::uint32_t kKernel32Size = 0x20000;
        constexpr GameAddress kGetCommandLineA = kKernel32Base + 0x1000;
    }

    void InstallKernel32(const std::u16string& commandLine)
    {
        const host::SystemFunction<winapi::GetCommandLineA>& getCommandLine = winapi::kGetCommandLineA;
        MapModuleImage(kKernel32Base, kKernel32Size, 0x10000);
        AddModule(std::u16string(getCommandLine.module), kKernel32Base, kKernel32Size,
                  "C:\\Windows\\SysWOW64\\kernel32.dll");

        // The command line is converted to ANSI and allocated once, here, so every call of the
        // export returns this same address.
        const GameAddress text = memory::AllocateText(codepage::WideToAnsi(commandLine));
        DefineFunction<winapi::GetCommandLineA>(kGetCommandLineA, [text] { return text; });
        AddExport(kKernel32Base, std::string(getCommandLine.name), kGetCommandLineA);
    }
}
