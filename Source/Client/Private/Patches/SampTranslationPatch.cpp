#include "Client/Private/Patches/SampTranslationPatch.h"

#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Patches/SampTranslationTable.h"
#include "Host/Public/Memory.h"
#include "Shared/Public/GameAddressFormat.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"
#include "Shared/Public/String.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace
{
    constexpr std::uint32_t kFieldValue = 0xFFFFFFFF;
}

void SampTranslationPatch::Initialize()
{
    objectHook_.SetHandler([](ObjectHook::Original original, GameAddress object, GameAddress first,
                              GameAddress second, GameAddress third) {
        const GameAddress made = original(object, first, second, third);
        SAMP::Resolve(samp::members::kTranslatedObjectFirstField).Write(made, kFieldValue);
        SAMP::Resolve(samp::members::kTranslatedObjectSecondField).Write(made, kFieldValue);
        return made;
    });
}

void SampTranslationPatch::ApplyPatches()
{
    const samp::Module module = SAMP::Module();

    // The rows with a site in this build, each with its text in the ANSI code
    // page, as SA:MP reads its messages.
    struct AppliedRow
    {
        std::size_t number;
        const samp::message_sites::MessageSites::Offsets& offsets;
        std::string text;
    };
    std::vector<AppliedRow> applied;
    std::size_t size = 0;
    const auto rows = samp_translation::Rows();
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        const auto& offsets = rows[index].sites.ForBuild(module.build);
        if (std::all_of(offsets.begin(), offsets.end(), [](std::uint32_t offset) { return offset == 0; }))
        {
            // The message does not exist in this build.
            continue;
        }
        applied.push_back({index + 1, offsets, String(rows[index].text).ToString(Encoding::Ansi)});
        size += applied.back().text.size() + 1;
    }

    // One zero-terminated buffer per row, shared by the row's sites, all in
    // one block the process never frees: samp.dll reads them until it ends.
    // (One block: each allocation of the game's memory takes pages of its own.)
    GameAddress text = 0;
    if (size != 0)
    {
        text = host::memory::Allocate(size, host::memory::kReadWrite);
        if (text == 0)
        {
            throw std::bad_alloc();
        }
    }
    for (const AppliedRow& row : applied)
    {
        host::memory::WriteBytes(text, row.text.data(), row.text.size());
        host::memory::Write<char>(text + static_cast<GameAddress>(row.text.size()), '\0');
        WriteSites(row.number, row.offsets, module, text);
        text += static_cast<GameAddress>(row.text.size() + 1);
    }

    objectHook_.SetTarget(samp::functions::kTranslatedObject.Resolve(module));
    objectHook_.Install();
}

void SampTranslationPatch::WriteSites(std::size_t number, const samp::message_sites::MessageSites::Offsets& offsets,
                                      const samp::Module& module, GameAddress text)
{
    for (const std::uint32_t offset : offsets)
    {
        if (offset == 0)
        {
            continue;
        }
        const GameAddress site = module.base + offset;
        if (!patch::WriteAddress(site, text))
        {
            LOG_ERROR("SA:MP message translation: row {} left untranslated at {}, whose memory cannot be made "
                      "writable",
                      number, AsPointer(site));
        }
    }
}
