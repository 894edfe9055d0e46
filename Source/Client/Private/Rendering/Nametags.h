#pragma once

#include "Host/Public/GameAddress.h"
#include "Shared/Public/RegisterHook.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

// Marks the name tags of the players the game server names: SA:MP draws a
// marked player's tag as "[L] " in gold, then the name in its usual colour.
// Two places in SA:MP's name-tag loop are taken over: the instruction where
// EDI holds the id of the player whose tag comes next, and the call that
// draws the tag's text.
class Nametags
{
    friend class Singleton<Nametags>;

public:
    // The prefix's colour, opaque gold (0xAARRGGBB).
    static constexpr std::uint32_t kMarkColour = 0xFFFFD700;

    // Adds the player to the marked set, or removes him. The set is never
    // cleared otherwise: a marked player who leaves stays marked until his id
    // is added again without the mark.
    void SetMarked(std::uint16_t playerId, bool marked);
    bool IsMarked(std::uint16_t playerId) const;

    // The text a marked tag is drawn with: "[L] {RRGGBB}" + the text, the
    // colour's low 24 bits as upper-case hexadecimal.
    static std::string MarkedText(std::string_view text, std::uint32_t colour);

private:
    Nametags() = default;
    void Initialize();
    void Terminate() {}

    // What SA:MP's text drawing call in the name-tag loop reaches.
    void DrawTagText(GameAddress object, GameAddress arg, GameAddress text, std::uint32_t colour, std::int32_t b,
                     std::int32_t c, std::int32_t d) const;
    friend struct NametagsEntry;

    mutable std::mutex mutex_;
    std::set<std::uint16_t> marked_;
    std::atomic<std::uint16_t> currentPlayer_{0};
    // SA:MP's text drawing function, which the call site called before.
    GameAddress drawText_ = 0;
    RegisterHook playerIdCapture_;
};
