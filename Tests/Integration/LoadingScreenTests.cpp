// The loading screen's choice of picture in the simulated process: by the
// month of the local calendar, and the game's end when the list is broken.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using nlohmann::json;

    json WithList(const std::string& content)
    {
        return json{{"files", {{{"path", "game/VELMORA/data/loading_screens.json"}, {"content", content}}}},
                    {"steps", json::array()}};
    }

    TEST(LoadingScreenScenario, TheMonthOfTheLocalCalendarChoosesThePicture)
    {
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
            EXPECT_EQ(run.ExitCode(), 1);
            EXPECT_TRUE(run.HasLog("Failed to read loading screens config: " + c.error));
            EXPECT_TRUE(run.HasLog("Manual crash. Reason: Failed to read loading screens config"));
            EXPECT_TRUE(run.Records("winmain").empty()) << "the game never starts";
        }
    }

    TEST(LoadingScreenScenario, AMissingListEndsTheGame)
    {
        const SimRun run(json{{"files", {{{"path", "game/VELMORA/data/loading_screens.json"}, {"dir", true}}}},
                              {"steps", json::array()}});
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Manual crash. Reason: Failed to read loading screens config"));
    }
}

namespace
{
    using nlohmann::json;

    // The picture is turned into a raster when the device is taken over; a
    // name that is not ".png" or a file the game cannot read ends the game
    // through the crash handler's report of the escaping error.
    TEST(LoadingScreenScenario, APictureThatCannotBeLoadedEndsTheGameAtTheTakeover)
    {
        struct Case
        {
            const char* name;
            std::string asset;
            std::string content;
            std::string error;
        };
        const Case cases[] = {
            {"upper-case extension", "loading/PICTURE.PNG", "", "Only PNG files are accepted as loading screen images"},
            {"not a PNG", "loading/picture.png", "GIF89a", "Failed to read loading screen image"},
            {"missing", "loading/none.png", "", "Failed to read loading screen image"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            json files = {{{"path", "game/VELMORA/data/loading_screens.json"},
                           {"content", json{{"fallback_asset", c.asset}}.dump()}}};
            if (!c.content.empty())
            {
                files.push_back({{"path", "game/VELMORA/assets/" + c.asset}, {"content", c.content}});
            }
            const SimRun run(json{{"files", files}, {"steps", {{{"frames", 1}}}}});
            EXPECT_EQ(run.ExitCode(), 1);
            EXPECT_TRUE(run.HasLog(c.error));
            EXPECT_TRUE(run.HasLog("Crash caused by an exception"));
            EXPECT_TRUE(run.Records("present").empty());
        }
    }
}
