#pragma once

#include "Host/Public/SampDescriptors.h"
#include "Host/Public/SampMessageSites.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <cstddef>

// Makes SA:MP show its own chat and status messages in Russian: every place
// in samp.dll that takes the address of one of its English messages gets the
// address of the Russian text instead, and the object SA:MP's
// kTranslatedObject returns gets 0xFFFFFFFF in its two fields. SA:MP's own
// texts are left as they are.
class SampTranslationPatch
{
    friend class Singleton<SampTranslationPatch>;

public:
    // Once samp.dll's build is known, before SA:MP runs the code that reads
    // the sites: writes every row of the table for the running build, then
    // installs the hook. A site whose page cannot be made writable is left
    // as it is and logged; the other sites and rows still go.
    void ApplyPatches();

private:
    using ObjectHook = FunctionHook<decltype(samp::functions::kTranslatedObject)::Sig>;

    SampTranslationPatch() = default;
    // Prepares the hook; its target is known only once SA:MP's build is.
    void Initialize();
    // The texts and the hook stay: samp.dll refers to them until the
    // process ends.
    void Terminate() {}

    // Writes `text` into the row's sites for the module's build; logs each
    // site it cannot write.
    static void WriteSites(std::size_t number, const samp::message_sites::MessageSites::Offsets& offsets,
                           const samp::Module& module, GameAddress text);

    ObjectHook objectHook_;
};
