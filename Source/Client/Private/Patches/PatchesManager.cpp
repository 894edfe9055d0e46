#include "Client/Private/Patches/PatchesManager.h"

#include "Client/Private/Patches/HandlingPatcher.h"
#include "Client/Private/Patches/StoresPatcher.h"

void PatchesManager::Initialize()
{
    Singleton<StoresPatcher>::Initialize();
    Singleton<HandlingPatcher>::Initialize();
}

void PatchesManager::Terminate()
{
    Singleton<HandlingPatcher>::Terminate();
    Singleton<StoresPatcher>::Terminate();
}

void PatchesManager::ApplyPatches()
{
    Singleton<StoresPatcher>::Get().Apply();
    Singleton<HandlingPatcher>::Get().ApplyPatches();
}
