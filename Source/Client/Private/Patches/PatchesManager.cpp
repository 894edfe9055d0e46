/*
 * Creates, tears down and applies the client's patchers, each in a fixed order. Terminate goes
 * through them in exactly the reverse of Initialize, so each patcher is terminated before every
 * patcher created ahead of it. ApplyPatches has each patcher write its changes. The user files
 * directory patcher writes only when the command line does not keep the original folder, and
 * manager_patches::Apply comes last.
 */
#include "Client/Private/Patches/PatchesManager.h"

#include "Client/Private/CommandLine.h"
#include "Client/Private/Patches/DarkelPatcher.h"
#include "Client/Private/Patches/ErrorsReporter.h"
#include "Client/Private/Patches/GameWindowPatcher.h"
#include "Client/Private/Patches/HandlingPatcher.h"
#include "Client/Private/Patches/ManagerPatches.h"
#include "Client/Private/Patches/ReadAndInterpretTrackFilePatch.h"
#include "Client/Private/Patches/SampTranslationPatch.h"
#include "Client/Private/Patches/StoresPatcher.h"
#include "Client/Private/Patches/StreamingFilesAdjuster.h"
#include "Client/Private/Patches/UserFilesDirectoryPatcher.h"

void PatchesManager::Initialize()
{
    Singleton<StoresPatcher>::Initialize();
    Singleton<HandlingPatcher>::Initialize();
    Singleton<StreamingFilesAdjuster>::Initialize();
    Singleton<DarkelPatcher>::Initialize();
    Singleton<GameWindowPatcher>::Initialize();
    Singleton<ErrorsReporter>::Initialize();
    Singleton<SampTranslationPatch>::Initialize();
    Singleton<UserFilesDirectoryPatcher>::Initialize();
    Singleton<ReadAndInterpretTrackFilePatch>::Initialize();
}

// This order is the exact reverse of Initialize. A patcher added to one list belongs at the
// mirrored place in the other.
void PatchesManager::Terminate()
{
    Singleton<ReadAndInterpretTrackFilePatch>::Terminate();
    Singleton<UserFilesDirectoryPatcher>::Terminate();
    Singleton<SampTranslationPatch>::Terminate();
    Singleton<ErrorsReporter>::Terminate();
    Singleton<GameWindowPatcher>::Terminate();
    Singleton<DarkelPatcher>::Terminate();
    Singleton<StreamingFilesAdjuster>::Terminate();
    Singleton<HandlingPatcher>::Terminate();
    Singleton<StoresPatcher>::Terminate();
}

// The apply order is not the creation order: ReadAndInterpretTrackFilePatch writes before
// UserFilesDirectoryPatcher here, though it is created after it. StoresPatcher's Apply writes
// nothing, because its stores are in place from Initialize on.
void PatchesManager::ApplyPatches()
{
    Singleton<StoresPatcher>::Get().Apply();
    Singleton<StreamingFilesAdjuster>::Get().ApplyPatches();
    // HandlingPatcher's writes have to be in place before the game reads its handling file.
    Singleton<HandlingPatcher>::Get().ApplyPatches();
    Singleton<DarkelPatcher>::Get().ApplyPatches();
    Singleton<GameWindowPatcher>::Get().ApplyPatches();
    Singleton<ErrorsReporter>::Get().ApplyPatches();
    Singleton<SampTranslationPatch>::Get().ApplyPatches();
    Singleton<ReadAndInterpretTrackFilePatch>::Get().ApplyPatches();
    // The switch keeps the game on its ordinary folder.
    if (!Singleton<CommandLine>::Get().KeepsOriginalUserFilesDirectory())
    {
        Singleton<UserFilesDirectoryPatcher>::Get().ApplyPatches();
    }
    // This runs after every patcher, so its edits are the last to land. Its SA:MP places are
    // resolved for the running build.
    manager_patches::Apply();
}
