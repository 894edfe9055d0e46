/*
 * Installs a simulated user32.dll once per process, with one export, CreateWindowExA. Its function
 * hands out increasing window handles, records the class and title in the trace, and makes each
 * new window the foreground one. The image, module entry, function and export are all set up
 * inside call_once.
 */
#include "Host/Sim/World/FakeUser32.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SystemFunction.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/WideText.h"

#include <mutex>
#include <string>

namespace host::sim
{
    namespace
    {
        constexpr GameAddress kUser32Base = 0x30100000;
        constexpr std::uint32_t kUser32Size = 0x20000;
        constexpr GameAddress kCreateWindowExA = kUser32Base + 0x1000;
        constexpr std::uint32_t kWindowHandleStep = 0x10;

        // A class may be named by its atom (a value below 0x10000) instead of a text.
        nlohmann::ordered_json ClassName(GameAddress className)
        {
            // Values below 0x10000 are atoms. They are traced as a number instead of being read as
            // text.
            if (className < 0x10000)
            {
                return className;
            }
            return ToUtf8(codepage::AnsiToWide(memory::ReadText(className)));
        }

        GameAddress CreateWindow(std::uint32_t, GameAddress className, GameAddress windowName, std::uint32_t,
                                 std::int32_t, std::int32_t, std::int32_t, std::int32_t, GameAddress, GameAddress,
                                 GameAddress, GameAddress)
        {
            // The counter is function-static, so handles keep rising across calls and are never
            // reset: 0x000B0010, then 0x000B0020, and so on.
            static GameAddress nextHandle = kFirstWindowHandle;
            const GameAddress window = nextHandle;
            nextHandle += kWindowHandleStep;
            // A null window name is traced as an empty title.
            const std::string title =
                windowName == 0 ? std::string() : ToUtf8(codepage::AnsiToWide(memory::ReadText(windowName)));
            trace::Record({{"type", "create_window"}, {"class", ClassName(className)}, {"title", title}, {"hwnd", window}});
            // Each created window replaces the previous foreground window.
            Process::Current().foregroundWindow = window;
            return window;
        }
    }

    void InstallUser32()
    {
        static std::once_flag installed;
        // A second install does nothing. If the lambda throws, std::call_once leaves the flag
        // unset, and a later call tries again.
        std::call_once(installed, [] {
            const host::SystemFunction<winapi::CreateWindowExA>& createWindow = winapi::kCreateWindowExA;
            // The first 0x10000 bytes are code, and the export's function at base + 0x1000 lies
            // within them.
            MapModuleImage(kUser32Base, kUser32Size, 0x10000);
            AddModule(std::u16string(createWindow.module), kUser32Base, kUser32Size,
                      "C:\\Windows\\SysWOW64\\user32.dll");
            DefineFunction<winapi::CreateWindowExA>(kCreateWindowExA, &CreateWindow);
            AddExport(kUser32Base, std::string(createWindow.name), kCreateWindowExA);
        });
    }
}
