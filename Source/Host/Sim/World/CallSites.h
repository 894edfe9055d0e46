#pragma once

#include "Host/Public/CallSite.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameAddress.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

// How the simulated game runs its call sites. The game's code is not machine
// code here, but the bytes at a call site are: E8/E9 with a 32-bit
// displacement, or FF 15 through an address in memory (how imports are
// called). Running a site decodes its target from those bytes and calls the
// code registered there, so a patched site is followed as on Windows.
namespace host::sim
{
    // The address the bytes at `site` lead to. A site whose bytes are no call
    // the simulated game can follow is an error of the simulation.
    GameAddress FollowCallSite(GameAddress site);

    // Bytes of code as the image file holds them; the pages keep their
    // protection.
    void WriteCode(GameAddress address, std::span<const std::uint8_t> bytes);
    // A 32-bit operand of an instruction, little-endian, as WriteCode writes.
    void WriteCodeWord(GameAddress address, std::uint32_t value);
    // An E8 call at `site` to `target`.
    void WriteRelativeCall(GameAddress site, GameAddress target);

    // Whether the client wrote a jump (E9) over the start of a function.
    bool Redirected(GameAddress start);

    // A function whose start the client may have replaced by a jump to its
    // own: then the call goes there.
    template <typename Sig, typename... Args>
    std::optional<typename Sig::Result> CallRedirection(GameAddress start, Args... args)
    {
        if (!Redirected(start))
        {
            return std::nullopt;
        }
        return code::Call<Sig>(FollowCallSite(start), args...);
    }

    template <typename Sig, typename... Args>
    typename Sig::Result RunCallSite(const CallSite<Sig>& site, Args&&... args)
    {
        return code::Call<Sig>(FollowCallSite(site.address), std::forward<Args>(args)...);
    }
}
