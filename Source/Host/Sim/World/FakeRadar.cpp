/*
 * Simulates the game drawing two radar sprites through two call sites. Install allocates one frame
 * object in game memory holding both sprite slots, both rectangles and a shared white colour,
 * defines the sprite-draw function and points both sites' calls at it. Each frame, DrawInFrame
 * writes a rectangle from the configured corners for each site and runs that site's call, naming
 * the running site in runningSite_. DrawSprite then reads the rectangle it was passed and records
 * a trace entry per site, only when the rectangle differs from the one last recorded for that
 * site.
 */
#include "Host/Sim/World/FakeRadar.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"

#include <fmt/format.h>

#include <cstddef>

namespace host::sim
{
    namespace
    {
        using RadarSite = decltype(game::sites::kRadarDraw1);
        using SpriteDrawSig = RadarSite::Sig;

        // The game's rectangle: left, bottom, right, top, in screen pixels
        // (y grows downwards, so the bottom is the larger).
        struct Rectangle
        {
            float left;
            float bottom;
            float right;
            float top;
        };
        // Four floats with no padding, the size the game's code expects for a rectangle.
        static_assert(sizeof(Rectangle) == 16);

        // A sprite: its texture (none here). A colour: R, G, B, A.
        struct RadarFrame
        {
            // Field order matters: offsetof on this struct gives the addresses passed to the
            // game's calls.
            std::array<GameAddress, 2> sprites;
            std::array<Rectangle, 2> rectangles;
            std::array<std::uint8_t, 4> colour;
        };

        // Index i of this array matches sprite slot i, rectangle slot i and corner pair i.
        constexpr std::array<RadarSite, 2> kSites{game::sites::kRadarDraw1, game::sites::kRadarDraw2};
        constexpr std::array<std::uint8_t, 4> kColour{0xFF, 0xFF, 0xFF, 0xFF};

        GameAddress SpriteAddress(GameAddress frame, std::size_t site)
        {
            // Site 1's sprite slot lies one GameAddress past site 0's.
            return frame + offsetof(RadarFrame, sprites) + site * sizeof(GameAddress);
        }

        GameAddress RectangleAddress(GameAddress frame, std::size_t site)
        {
            return frame + offsetof(RadarFrame, rectangles) + site * sizeof(Rectangle);
        }
    }

    FakeRadar& FakeRadar::Instance()
    {
        static FakeRadar radar;
        return radar;
    }

    void FakeRadar::Install()
    {
        // Resets all state, so traces of an earlier run do not suppress the first draws of this
        // one.
        corners_.reset();
        runningSite_ = 0;
        recorded_.clear();
        frame_ = AllocateObject(sizeof(RadarFrame));
        memory::Write(frame_ + offsetof(RadarFrame, colour), kColour);
        // Only the rectangle argument is used; the sprite and colour addresses are ignored.
        DefineFunction<SpriteDrawSig>(kSpriteDraw, [this](GameAddress, GameAddress rectangle, GameAddress) {
            DrawSprite(rectangle);
        });
        for (const RadarSite& site : kSites)
        {
            // Both sites now call the same function; runningSite_ is what tells them apart.
            WriteRelativeCall(site.address, kSpriteDraw);
        }
    }

    void FakeRadar::SetCorners(const std::optional<Corners>& corners)
    {
        corners_ = corners;
    }

    void FakeRadar::DrawInFrame()
    {
        // Nothing is drawn without corners or outside the playing state, so no trace entries
        // appear then.
        if (!corners_ || game::data::kGameState.Read() != game::data::kGameStatePlaying)
        {
            return;
        }
        const Corners& corners = *corners_;
        for (std::size_t i = 0; i < kSites.size(); ++i)
        {
            // Each site reads two consecutive values: site 0 uses corners[0] and [1], site 1 uses
            // corners[2] and [3].
            const float x = corners[i * 2];
            const float y = corners[i * 2 + 1];
            const GameAddress rectangle = RectangleAddress(frame_, i);
            // The corner is the top-left point: with x 10 and y 20, left is 10, top 20, right 10 +
            // kWidth and bottom 20 + kHeight.
            memory::Write(rectangle, Rectangle{x, y + kHeight, x + kWidth, y});
            // The sprite drawing tells the calls of the sites apart by the
            // one running, whatever stands between the site and it.
            runningSite_ = kSites[i].address;
            // Clears runningSite_ when the iteration ends, even if RunCallSite throws, so a later
            // draw outside this loop records a null site.
            const struct SiteDone
            {
                GameAddress& site;
                ~SiteDone()
                {
                    site = 0;
                }
            } done{runningSite_};
            RunCallSite(kSites[i], SpriteAddress(frame_, i), rectangle, frame_ + offsetof(RadarFrame, colour));
        }
    }

    void FakeRadar::DrawSprite(GameAddress rectangle)
    {
        // Repeats of the same rectangle for a site are skipped, so a radar that stays put is
        // traced once.
        const auto drawn = memory::Read<Rectangle>(rectangle);
        const std::array<float, 4> floats{drawn.left, drawn.bottom, drawn.right, drawn.top};
        const auto last = recorded_.find(runningSite_);
        if (last != recorded_.end() && last->second == floats)
        {
            return;
        }
        recorded_[runningSite_] = floats;
        trace::Record({{"type", "radar_draw"},
                       {"site", runningSite_ != 0 ? nlohmann::ordered_json(fmt::format("0x{:X}", runningSite_))
                                                  : nlohmann::ordered_json(nullptr)},
                       {"rect", floats}});
    }
}
