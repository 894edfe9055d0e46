#include "Client/Private/Game/SAMP/SAMP.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/Logger.h"

#include <atomic>
#include <stdexcept>

namespace
{
    std::atomic<GameAddress> moduleBase{0};
    std::atomic<int> buildIndex{-1};

    constexpr std::uint32_t kNtHeadersPointer = 0x3C;
    constexpr std::uint32_t kEntryPointField = 0x28;
}

std::uint32_t SAMP::ReadEntryPoint(GameAddress base)
{
    const auto ntHeaders = host::memory::Read<std::uint32_t>(base + kNtHeadersPointer);
    return host::memory::Read<std::uint32_t>(base + ntHeaders + kEntryPointField);
}

std::optional<samp::Build> SAMP::FindBuild(std::uint32_t entryPoint)
{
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
    return index < 0 ? std::string_view() : samp::kBuilds[index].name;
}

std::uint32_t SAMP::PerBuildValue(const samp::PerBuild& values)
{
    const int index = BuildIndex();
    if (index < 0)
    {
        throw std::runtime_error("SA:MP version is not recognized yet");
    }
    return values[index];
}

GameAddress SAMP::Address(const samp::PerBuild& offsets)
{
    const std::uint32_t offset = PerBuildValue(offsets);
    return ModuleBase() + offset;
}

GameAddress SAMP::GlobalAddress(const Global& global)
{
    const std::uint32_t offset = PerBuildValue(global.offsets);
    if (offset == 0)
    {
        LOG_CRITICAL("{:?} offset is missing", global.name);
        CrashHandler::ManualCrash("SA:MP Global variable offset is missing");
    }
    return ModuleBase() + offset;
}

GameAddress SAMP::ReadGlobal(const Global& global)
{
    return host::memory::Read<GameAddress>(GlobalAddress(global));
}
