/*
 * Recognises the loaded samp.dll and keeps its base and build index in two atomics. ReadEntryPoint
 * and FindBuild identify the build by the module's PE entry point, and SetModule stores the
 * result. After that, Module and PerBuildValue resolve descriptors for that build; they throw
 * while the index is still -1.
 */
#include "Client/Private/Game/SAMP/SAMP.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Host/Public/PeImage.h"
#include "Shared/Public/Logger.h"

#include <atomic>
#include <stdexcept>

namespace
{
    std::atomic<GameAddress> moduleBase{0};
    std::atomic<int> buildIndex{-1};
}

std::uint32_t SAMP::ReadEntryPoint(GameAddress base)
{
    // The NT headers offset is stored in the DOS header at the module base; the entry point is
    // read relative to those headers.
    const std::uint32_t ntHeaders = pe::kNtHeadersOffset.Read(base);
    return pe::kEntryPoint.Read(base + ntHeaders);
}

std::optional<samp::Build> SAMP::FindBuild(std::uint32_t entryPoint)
{
    // The first row with a matching entry point wins; an entry point not in the table gives
    // nullopt.
    for (const samp::Build& build : samp::kBuilds)
    {
        if (build.entryPoint == entryPoint)
        {
            return build;
        }
    }
    return std::nullopt;
}

void SAMP::SetModule(GameAddress base, int index)
{
    moduleBase = base;
    buildIndex = index;
}

GameAddress SAMP::ModuleBase() noexcept
{
    return moduleBase;
}

int SAMP::BuildIndex() noexcept
{
    return buildIndex;
}

std::string_view SAMP::BuildName()
{
    const int index = BuildIndex();
    // Before recognition the name is empty rather than indexing the table with -1.
    return index < 0 ? std::string_view() : samp::kBuilds[index].name;
}

samp::Module SAMP::Module()
{
    const int index = BuildIndex();
    if (index < 0)
    {
        throw std::runtime_error("SA:MP version is not recognized yet");
    }
    return samp::Module{ModuleBase(), index};
}

std::uint32_t SAMP::PerBuildValue(const samp::PerBuild& values)
{
    // Module throws before recognition, so this throws too instead of indexing with -1.
    return values[Module().build];
}

void SAMP::CheckGlobalOffset(std::string_view name, std::uint32_t offset)
{
    // Only a zero offset counts as missing; it is logged and the client is crashed on purpose.
    if (offset == 0)
    {
        LOG_CRITICAL("{:?} offset is missing", name);
        CrashHandler::ManualCrash("SA:MP Global variable offset is missing");
    }
}
