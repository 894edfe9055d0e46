// The loading screen's choice of picture in the simulated process: by the
// month of the local calendar, and the game's end when the list is broken.
#include "Host/Sim/Render/PngCodec.h"
#include "Shared/Public/Base64.h"
#include "Support/PngFixture.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    // A scenario whose only file is the loading-screen list with the given text, and which has no
    // steps.
    json WithList(const std::string& content)
    {
        return json{{"files", {{{"path", "game/VELMORA/data/loading_screens.json"}, {"content", content}}}},
                    {"steps", json::array()}};
    }

    TEST(LoadingScreenScenario, TheMonthOfTheLocalCalendarChoosesThePicture)
    {
        // Only the local_time differs between the two runs: a December date picks the "winter"
        // variant, and a June date falls back.
        json december = json{{"local_time", "2026-12-31T23:59:00"}, {"steps", json::array()}};
        const SimRun winter(december);
        EXPECT_TRUE(winter.HasLog("Found valid loading screen variant: \"winter\""));

        const SimRun june(json{{"local_time", "2026-06-01T00:00:00"}, {"steps", json::array()}});
        EXPECT_TRUE(june.HasLog("No applicable loading screen found, using fallback..."));
        EXPECT_FALSE(june.HasLog("Found valid loading screen variant: \"winter\""));
    }

    TEST(LoadingScreenScenario, ABrokenListEndsTheGameBeforeItStarts)
    {
        struct Case
        {
            const char* name;
            std::string content;
            std::string error;
        };
        // The parse error's column 20 is one past the 19 characters of the cut-off text, where the
        // input ends.
        const Case cases[] = {
            {"fallback not a string", R"({"fallback_asset": 3})",
             "Loading screens config does not have fallback asset (fallback_asset)"},
            {"not JSON", "{\"fallback_asset\": ",
             "[json.exception.parse_error.101] parse error at line 1, column 20: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const SimRun run(WithList(c.content));
            // Each broken list ends the run with code 1 before the game's own start, so there is
            // no winmain record.
            EXPECT_EQ(run.ExitCode(), 1);
            EXPECT_TRUE(run.HasLog("Failed to read loading screens config: " + c.error));
            EXPECT_TRUE(run.HasLog("Manual crash. Reason: Failed to read loading screens config"));
            EXPECT_TRUE(run.Records("winmain").empty()) << "the game never starts";
        }
    }

    TEST(LoadingScreenScenario, AMissingListEndsTheGame)
    {
        // The list's path is a directory, so there is no file to read.
        const SimRun run(json{{"files", {{{"path", "game/VELMORA/data/loading_screens.json"}, {"dir", true}}}},
                              {"steps", json::array()}});
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Manual crash. Reason: Failed to read loading screens config"));
    }
}

namespace
{
    using nlohmann::json;

    // Files for a run whose list names the asset as its fallback. The picture is added in base64
    // under the assets folder only when it has bytes, so an empty picture leaves the asset
    // missing.
    json PictureFiles(const std::string& asset, const std::vector<std::uint8_t>& picture)
    {
        json files = {{{"path", "game/VELMORA/data/loading_screens.json"},
                       {"content", json{{"fallback_asset", asset}}.dump()}}};
        if (!picture.empty())
        {
            files.push_back({{"path", "game/VELMORA/assets/" + asset}, {"base64", base64::Encode(picture)}});
        }
        return files;
    }

    // The picture is turned into a raster when the device is taken over; a
    // name that is not ".png" or a file the game cannot read ends the game
    // through the crash handler's report of the escaping error. A picture too
    // large for the game's reader is refused from its header.
    TEST(LoadingScreenScenario, APictureThatCannotBeLoadedEndsTheGameAtTheTakeover)
    {
        struct Case
        {
            const char* name;
            std::string asset;
            std::vector<std::uint8_t> picture;
            std::string error;
        };
        const std::vector<std::uint8_t> good = png_fixture::Black(64, 64);
        // The first half of a good PNG's bytes.
        const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
        const std::string unreadable = "Failed to read loading screen image";
        // The extension check is case-sensitive, so good bytes under ".PNG" are refused. The other
        // cases reach the reader and fail there.
        const Case cases[] = {
            {"upper-case extension", "loading/PICTURE.PNG", good, "Only PNG files are accepted as loading screen images"},
            {"not a PNG", "loading/picture.png", {'G', 'I', 'F', '8', '9', 'a'}, unreadable},
            {"truncated", "loading/picture.png", truncated, unreadable},
            {"16384 x 16384", "loading/picture.png", png_fixture::Black(16384, 16384), unreadable},
            {"missing", "loading/none.png", {}, unreadable},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const SimRun run(json{{"files", PictureFiles(c.asset, c.picture)}, {"steps", {{{"frames", 1}}}}});
            EXPECT_EQ(run.ExitCode(), 1);
            // Each case logs its own error along with the crash handler's note of an exception.
            EXPECT_TRUE(run.HasLog(c.error));
            EXPECT_TRUE(run.HasLog("Crash caused by an exception"));
            // The takeover fails before anything is presented.
            EXPECT_TRUE(run.Records("present").empty());
        }
    }

    // The smallest picture is a picture like any other: its one pixel is
    // stretched over the frame.
    TEST(LoadingScreenScenario, AOnePixelPictureFillsTheFrame)
    {
        png_fixture::Picture dot;
        dot.width = 1;
        dot.height = 1;
        dot.colourType = png_fixture::kRgb;
        dot.samples = [](std::uint32_t, std::uint32_t) { return std::vector<std::uint16_t>{0x30, 0xA0, 0x50}; };
        const std::vector<std::uint8_t> picture = png_fixture::Encode(dot);
        // A 64 by 48 screen, with the one-pixel picture as the fallback, captured after one frame.
        const SimRun run(json{{"screen", {64, 48}},
                              {"files", PictureFiles("loading/dot.png", picture)},
                              {"steps", {{{"loading", 0}}, {{"frames", 1}}, {{"screenshot", "dot.png"}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        ASSERT_EQ(run.Records("screenshot").size(), 1u);
        const auto frame = host::sim::png::Read(run.Records("screenshot")[0]["path"].get<std::string>());
        ASSERT_TRUE(frame.has_value());
        // Offsets are (row × 64 + column) × 4 into the RGBA bytes: 0 is the top-left pixel, 5280
        // is row 20 column 40, and 12284 is the bottom-right pixel at row 47 column 63.
        for (const std::size_t at : {std::size_t{0}, std::size_t{(20 * 64 + 40) * 4}, std::size_t{(47 * 64 + 63) * 4}})
        {
            EXPECT_EQ(frame->rgba[at], 0x30);
            EXPECT_EQ(frame->rgba[at + 1], 0xA0);
            EXPECT_EQ(frame->rgba[at + 2], 0x50);
        }
    }
}
