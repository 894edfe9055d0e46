#include "Client/Private/Game/SAMP/SAMPManager.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Modules.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"

void SAMPManager::Initialize()
{
    const GameAddress base = host::modules::GetHandle(u"samp.dll");
    if (base == 0)
    {
        LOG_CRITICAL("Samp not loaded");
        CrashHandler::ManualCrash("SA:MP is not loaded");
    }
    LOG_DEBUG("SAMP loaded at {}", AsPointer(base));

    const std::uint32_t entryPoint = SAMP::ReadEntryPoint(base);
    const std::optional<samp::Build> build = SAMP::FindBuild(entryPoint);
    if (!build)
    {
        LOG_CRITICAL("Unknown SAMP version (Entry point is {})", entryPoint);
        CrashHandler::ManualCrash("Unknown SA:MP version");
    }
    LOG_DEBUG("SAMP version is {}", build->name);
    SAMP::SetModule(base, build->index);
}
