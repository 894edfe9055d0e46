/*
 * Maps a simulated SAMPFUNCS module at a fixed base on the first Load. Its one export answers from
 * a host-side atomic flag. Load is idempotent through base_. The image, the function, the export
 * and then the module entry are set up before base_ is recorded and the load is traced.
 */
#include "Host/Sim/World/FakeSampfuncs.h"

#include "Host/Public/SampfuncsDescriptors.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimModules.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/Process.h"
#include "Host/Sim/World/WideText.h"

#include <string>

namespace host::sim
{
    namespace
    {
        constexpr GameAddress kBase = 0x30200000;
        constexpr std::uint32_t kSize = 0x20000;
        constexpr std::uint32_t kCodeSize = 0x10000;
        // The export's code sits 0x1000 into the image, inside the first kCodeSize bytes mapped as
        // code.
        constexpr GameAddress kIsConsoleOpened = kBase + 0x1000;
    }

    FakeSampfuncs& FakeSampfuncs::Instance()
    {
        static FakeSampfuncs sampfuncs;
        return sampfuncs;
    }

    GameAddress FakeSampfuncs::Load()
    {
        // Later calls return the same base without mapping again or adding a trace entry.
        if (base_ != 0)
        {
            return base_;
        }
        const auto& isConsoleOpened = sampfuncs::kIsConsoleOpened;
        MapModuleImage(kBase, kSize, kCodeSize);
        // A member that reads nothing of its object.
        DefineFunction<decltype(sampfuncs::kIsConsoleOpened)::Sig>(kIsConsoleOpened,
                                                                   [this](GameAddress) { return consoleOpen_.load(); });
        AddExport(kBase, std::string(isConsoleOpened.name), kIsConsoleOpened);
        // Listed last: whoever finds the module finds its export too.
        AddModule(std::u16string(isConsoleOpened.module), kBase, kSize,
                  Process::Current().Config().gameDir / "SAMPFUNCS.asi");
        // base_ is set only after setup succeeds. If a step throws, a later Load starts over.
        base_ = kBase;
        trace::Record({{"type", "module_loaded"}, {"name", ToUtf8(isConsoleOpened.module)}, {"base", base_}});
        return base_;
    }
}
