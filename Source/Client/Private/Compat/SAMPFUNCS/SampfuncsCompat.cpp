/*
 * Each frame update looks for the SAMPFUNCS module and stores its handle once one appears.
 * IsConsoleOpened reads that handle, resolves the plug-in's console export on its first call after
 * the module is known, and then calls the export.
 */
#include "Client/Private/Compat/SAMPFUNCS/SampfuncsCompat.h"

#include "Client/Private/Events/EventsManager.h"
#include "Host/Public/Code.h"
#include "Host/Public/Modules.h"
#include "Host/Public/SampfuncsDescriptors.h"
#include "Shared/Public/Logger.h"

void SampfuncsCompat::Initialize()
{
    tokens_.push_back(Singleton<EventsManager>::Get().Subscribe(&SampfuncsCompat::OnUpdate, this));
}

void SampfuncsCompat::Terminate()
{
    for (const EventSubscriptionToken token : tokens_)
    {
        Singleton<EventsManager>::Get().Unsubscribe(token);
    }
    tokens_.clear();
}

void SampfuncsCompat::OnUpdate(events::game::update&)
{
    // Once found, the module is not looked up again.
    if (module_ != 0)
    {
        return;
    }
    const GameAddress module = host::modules::GetHandle(sampfuncs::kModuleName);
    if (module != 0)
    {
        module_ = module;
        LOG_INFO("SAMPFUNCS is present");
    }
}

bool SampfuncsCompat::IsConsoleOpened()
{
    const GameAddress module = module_;
    if (module == 0)
    {
        return false;
    }
    // The export is looked up only once. If it is missing, the value stays 0, and this call and
    // every later one return false.
    std::call_once(exportLookup_, [&] {
        isConsoleOpened_ = host::modules::GetProcedure(module, sampfuncs::kIsConsoleOpened.name);
    });
    if (isConsoleOpened_ == 0)
    {
        return false;
    }
    using Sig = decltype(sampfuncs::kIsConsoleOpened)::Sig;
    return host::code::Call<Sig>(isConsoleOpened_, GameAddress{0});
}
