/*
 * Marks the name tags of chosen players by intercepting two points of SA:MP's name-tag loop. A
 * register hook stores the id of the player whose tag comes next. The patched text call then
 * reaches DrawTagText, which reads that id and either forwards the call unchanged or forwards it
 * with prefixed text. SetMarked and IsMarked share a set guarded by a mutex, so the set can change
 * from another thread while tags are drawn.
 */
#include "Client/Private/Rendering/Nametags.h"

#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Platform.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/GameBuffer.h"
#include "Shared/Public/MemoryPatch.h"

#include <fmt/format.h>

#include <span>

using DrawTextSig = samp::functions::DrawText;

// The patched call needs a static function with the call convention the call site uses; it
// forwards to the singleton's member.
struct NametagsEntry
{
    // SA:MP calls this in place of its text drawing in the name-tag loop.
    static void VLM_THISCALL DrawTagText(GameAddress object, GameAddress arg, GameAddress text, std::uint32_t colour,
                                         std::int32_t b, std::int32_t c, std::int32_t d)
    {
        host::boundary::Enter(
            [&] { Singleton<Nametags>::Get().DrawTagText(object, arg, text, colour, b, c, d); });
    }
};

void Nametags::Initialize()
{
    playerIdCapture_.SetHandler([this](host::hooks::Registers& registers) {
        // Only the low 16 bits of EDI are kept as the player id. The value stays until the next
        // capture, and DrawTagText reads it.
        currentPlayer_ = static_cast<std::uint16_t>(registers.edi & 0xFFFF);
    });
    playerIdCapture_.Install(SAMP::Resolve(samp::sites::kNametagPlayerId));

    const auto site = samp::sites::kNametagTextCall.Resolve(SAMP::Module());
    // When the call site has no resolvable target, nothing is patched and drawText_ stays 0.
    if (const auto target = site.Target())
    {
        drawText_ = target->address;
        patch::WriteCall(site, &NametagsEntry::DrawTagText);
    }
}

void Nametags::SetMarked(std::uint16_t playerId, bool marked)
{
    const std::lock_guard lock(mutex_);
    if (marked)
    {
        marked_.insert(playerId);
    }
    else
    {
        marked_.erase(playerId);
    }
}

bool Nametags::IsMarked(std::uint16_t playerId) const
{
    const std::lock_guard lock(mutex_);
    return marked_.contains(playerId);
}

std::string Nametags::MarkedText(std::string_view text, std::uint32_t colour)
{
    // "{{" and "}}" make literal braces. Colour 0xFF00FF00 and "Ann" give "[L] {00FF00}Ann".
    return fmt::format("[L] {{{:06X}}}{}", colour & 0xFFFFFF, text);
}

void Nametags::DrawTagText(GameAddress object, GameAddress arg, GameAddress text, std::uint32_t colour,
                           std::int32_t b, std::int32_t c, std::int32_t d) const
{
    if (!IsMarked(currentPlayer_))
    {
        // An unmarked tag is drawn by the original function with every argument unchanged.
        host::code::Call<DrawTextSig>(drawText_, object, arg, text, colour, b, c, d);
        return;
    }
    const std::string marked = MarkedText(host::memory::ReadText(text), colour);
    // Tags are drawn on the game thread, one after the other.
    thread_local GameBuffer buffer;
    // The buffer is reused for each marked tag, so the address is valid only until this thread's
    // next marked tag. The "+ 1" copies the terminating zero.
    const GameAddress markedText = buffer.Assign(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(marked.c_str()), marked.size() + 1));
    // The gold colour applies to "[L] ", and the embedded {RRGGBB} switches back to the tag's own
    // colour for the name.
    host::code::Call<DrawTextSig>(drawText_, object, arg, markedText, kMarkColour, b, c, d);
}
