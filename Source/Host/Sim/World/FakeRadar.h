#pragma once

#include "Host/Public/GameAddress.h"

#include <array>
#include <map>
#include <optional>

// The game's radar drawing in the simulated game: its two call sites, real E8
// calls in the image, to the game's sprite drawing, which records what it is
// asked to draw there.
namespace host::sim
{
    class FakeRadar
    {
    public:
        // [x0, y0, x1, y1]: the first site's rectangle starts at x0 and has y0
        // as its top, the second's starts at x1 with y1 as its top.
        using Corners = std::array<float, 4>;

        static FakeRadar& Instance();

        // Places the sprite drawing and lays out the two sites that call it;
        // the radar has no rectangle and nothing has been recorded.
        void Install();

        // The rectangles the radar is drawn at; nothing: it is not drawn.
        void SetCorners(const std::optional<Corners>& corners);

        // The game's radar drawing, inside the scene: while the game is
        // playing and the radar has its rectangles, each site is run with its
        // sprite, its rectangle (filled anew) and the colour.
        void DrawInFrame();

        // The game's sprite drawing (thiscall: sprite, rectangle, colour).
        static constexpr GameAddress kSpriteDraw = 0x728350;
        // The size the sites' rectangles have beyond their corners.
        static constexpr float kWidth = 94.0f;
        static constexpr float kHeight = 76.0f;

    private:
        void DrawSprite(GameAddress rectangle);

        std::optional<Corners> corners_;
        // The sprites, rectangles and colour the radar passes, in one block.
        GameAddress frame_ = 0;
        // The site whose call runs now; 0 outside the radar's calls.
        GameAddress runningSite_ = 0;
        // What the sprite drawing last recorded, by site.
        std::map<GameAddress, std::array<float, 4>> recorded_;
    };
}
