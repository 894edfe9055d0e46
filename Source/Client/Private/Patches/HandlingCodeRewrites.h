#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/HandlingStubs.h"

#include <cstdint>
#include <vector>

// Every change the larger handling table makes to the game's code, as data.
//
// The game indexes its handling records as 8-bit id x 224 + the address of
// its array (+ a field). Each such place becomes 16-bit id x 256 + the
// address of the table's first entry (+ the field): the index load becomes a
// 16-bit zero extension (0F B7), the multiplier 256, the address operand the
// first entry's. Places that hold the game's manager itself get the table.
namespace handling_code
{
    // The sections of the game's handling file, as the section stubs tell
    // the client which one they are in.
    enum class Section : std::uint32_t
    {
        Car,
        Bike,
        Flying,
        Boat,
    };

    // Writes every rewrite; false when any of them could not be written.
    bool ApplyRewrites(GameAddress table, GameAddress firstEntry);

    // The client's side of the stubs.
    struct StubTargets
    {
        // Where the table's address is kept for the stubs.
        GameAddress tableSlot = 0;
        // host::handling_stubs::RecordOfId: the bike record of an id.
        GameAddress bikeRecord = 0;
        // host::handling_stubs::SectionRecord.
        GameAddress sectionRecord = 0;
        // host::handling_stubs::FileEnd.
        GameAddress fileEnd = 0;
    };

    struct StubSite
    {
        GameAddress site = 0;
        // Bytes at the site the jump replaces: a 5-byte jump, then NOPs.
        std::uint32_t span = 0;
        host::handling_stubs::Stub stub;
    };

    // Each stub and the place in the game's code that jumps to it.
    std::vector<StubSite> StubSites(const StubTargets& targets);
}
