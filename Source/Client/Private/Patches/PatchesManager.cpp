#include "Client/Private/Patches/PatchesManager.h"

#include "Client/Private/Patches/StoresPatcher.h"

void PatchesManager::Initialize()
{
    Singleton<StoresPatcher>::Initialize();
}

void PatchesManager::Terminate()
{
    Singleton<StoresPatcher>::Terminate();
}

void PatchesManager::ApplyPatches()
{
    Singleton<StoresPatcher>::Get().Apply();
}
