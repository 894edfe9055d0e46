#include "Host/Sim/World/FakeNametags.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Hooks.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/SimHooks.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakePlayerPool.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/WideText.h"

#include <fmt/format.h>

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        constexpr std::uint32_t kFontSize = 0x40;
        // Only EDI's low 16 bits are the id; the loop leaves other bits there.
        constexpr std::uint32_t kEdiHighBits = 0xABCD0000;
        // What the loop passes through to the text drawing besides the text
        // and the colour.
        constexpr GameAddress kTagArgument = 0;
        constexpr std::int32_t kTagValues[3] = {1, 0, 0};

        // 0xRRGGBBAA as the text drawing takes it: 0xAARRGGBB.
        constexpr std::uint32_t AlphaFirst(std::uint32_t rgba)
        {
            // Rotates the alpha byte to the top: 0x11223344 becomes 0x44112233.
            return (rgba >> 8) | (rgba << 24);
        }
    }

    FakeNametags& FakeNametags::Instance()
    {
        static FakeNametags nametags;
        return nametags;
    }

    void FakeNametags::Define(const samp::Module& module)
    {
        module_ = module;
        // Only the font object's address is used, as the first argument of each text call.
        font_ = AllocateObject(kFontSize);
        const auto drawText = samp::functions::kDrawText.Resolve(module);
        DefineFunction(drawText, [](GameAddress, GameAddress, GameAddress text, std::uint32_t colour, std::int32_t,
                                    std::int32_t, std::int32_t) {
            trace::Record({{"type", "samp_draw_text"},
                           {"text", ToUtf8(codepage::AnsiToWide(memory::ReadText(text)))},
                           {"colour", colour}});
        });
        WriteRelativeCall(samp::sites::kNametagTextCall.Resolve(module).address, drawText.address);
    }

    void FakeNametags::Draw(const std::vector<std::uint16_t>& ids) const
    {
        const FakePlayerPool& pool = FakePlayerPool::Instance();
        for (const std::uint16_t id : ids)
        {
            const GameAddress record = pool.RemoteRecord(id);
            if (record == 0)
            {
                // An id with no remote record is an error in the scenario and is not skipped.
                throw std::runtime_error(fmt::format("SA:MP has no remote player {} to draw a name tag for", id));
            }
            hooks::Registers registers{};
            // The id goes into EDI's low 16 bits under the other bits; id 5 gives 0xABCD0005.
            registers.edi = kEdiHighBits | id;
            registers.esi = record;
            // Hooks at the player-id point see the registers as the loop holds them, before the
            // colour and name are read.
            PassRegisterHookPoint(samp::sites::kNametagPlayerId.Resolve(module_), registers);

            const GameAddress player = samp::members::kRemotePlayer.Resolve(module_).Read(record);
            // SA:MP's colour is 0xRRGGBBAA and is turned alpha-first for the call below.
            const std::uint32_t colour = samp::functions::kRemotePlayerColour.Resolve(module_).Call(player);
            const GameBytes name(FakePlayerPool::ReadName(samp::members::kRemoteName.Resolve(module_).Address(record)));
            RunCallSite(samp::sites::kNametagTextCall.Resolve(module_), font_, kTagArgument, name.Address(),
                        AlphaFirst(colour), kTagValues[0], kTagValues[1], kTagValues[2]);
        }
    }
}
