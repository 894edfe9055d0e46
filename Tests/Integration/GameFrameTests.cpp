/*
 * Checks the pictures the simulated game presents: clearing to the scenario background, the
 * client's loading picture and bar, device resets, a failing RenderWare start, steps that cannot
 * do their work, and rejected scenario keys. Tests read the present, renderware, draw and reset
 * records of a SimRun. Saved screenshots are decoded with the PNG codec so that Pixel can compare
 * single pixels with packed colours. The key checks call ParseScenario and ScenarioError directly,
 * without running the game.
 */
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Scenario.h"
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

namespace
{
    using nlohmann::json;

    // Reads the pixel at byte offset (y * width + x) * 4, using size_t so the product cannot
    // overflow. At 320 wide, (319, 199) sits at 255996. The bytes are packed as 0xRRGGBBAA, so
    // opaque #204080 reads 0x204080FF. There is no bounds check, so callers keep x below width and
    // y below height.
    std::uint32_t Pixel(const host::sim::png::Image& frame, std::uint32_t x, std::uint32_t y)
    {
        const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    }

    // On a missing record or unreadable file it reports a non-fatal failure and returns an empty
    // image. The size assertions that follow then stop the test.
    host::sim::png::Image Screenshot(const SimRun& run, std::size_t index = 0)
    {
        const std::vector<json> shots = run.Records("screenshot");
        if (shots.size() <= index)
        {
            ADD_FAILURE() << "no screenshot record " << index;
            return {};
        }
        const std::filesystem::path path = shots[index]["path"].get<std::string>();
        std::string error;
        const auto image = host::sim::png::Read(path, &error);
        if (!image)
        {
            ADD_FAILURE() << "cannot read " << path << ": " << error;
            return {};
        }
        return *image;
    }

    TEST(GameFrames, EveryFrameIsClearedToTheBackgroundAndPresentedAtTheScreenSize)
    {
        const SimRun run(json{{"screen", {320, 200}},
                              {"background", "#204080"},
                              {"steps", {{{"frames", 3}}, {{"screenshot", "frame.png"}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> presents = run.Records("present");
        ASSERT_EQ(presents.size(), 3u);
        // Frames are counted from 1, so the third present carries frame 3.
        EXPECT_EQ(presents.back()["frame"], 3);
        const std::vector<json> renderWare = run.Records("renderware");
        ASSERT_EQ(renderWare.size(), 1u);
        EXPECT_EQ(renderWare[0]["width"], 320);
        EXPECT_EQ(renderWare[0]["height"], 200);

        const host::sim::png::Image frame = Screenshot(run);
        ASSERT_EQ(frame.width, 320u);
        ASSERT_EQ(frame.height, 200u);
        // Opposite corners show that the whole frame was cleared, not just part of it.
        EXPECT_EQ(Pixel(frame, 0, 0), 0x204080FFu);
        EXPECT_EQ(Pixel(frame, 319, 199), 0x204080FFu);
        EXPECT_EQ(std::filesystem::path(run.Records("screenshot")[0]["path"].get<std::string>()).filename(),
                  "frame.png");
    }

    // The client replaces the game's loading screen: its picture fills the
    // frame and its bar lies at the bottom left (the game's own would draw a
    // flat splash and a red bar).
    TEST(GameFrames, WhileLoadingTheClientsPictureAndBarShowInPlaceOfTheGames)
    {
        const SimRun run(json{{"screen", {200, 100}},
                              {"local_time", "2026-06-15T12:00:00"},
                              {"steps",
                               {{{"loading", 50}},
                                {{"frames", 1}},
                                {{"screenshot", "loading.png"}},
                                {{"loading", false}},
                                {{"frames", 1}},
                                {{"screenshot", "loaded.png"}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const host::sim::png::Image loading = Screenshot(run, 0);
        ASSERT_EQ(loading.width, 200u);

        // The picture, stretched over the frame: compare with its own pixels.
        const auto picture = host::sim::png::Read(run.Result().gameDir / "VELMORA/assets/loading/default.png");
        ASSERT_TRUE(picture.has_value());
        for (const auto& [x, y] : {std::pair{5u, 5u}, std::pair{100u, 20u}, std::pair{190u, 60u}})
        {
            SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
            // Samples the nearest source pixel, scaled from the 200 x 100 frame: x = 100 reads
            // column 100 * width / 200 of the picture. Alpha is forced to 0xFF but never compared,
            // because the loop checks only the R, G and B bytes and allows a difference of 12 for
            // stretching.
            const std::uint32_t expected =
                Pixel(*picture, x * picture->width / 200, y * picture->height / 100) | 0xFF;
            const std::uint32_t actual = Pixel(loading, x, y);
            for (int shift : {24, 16, 8})
            {
                const int difference = static_cast<int>((actual >> shift) & 0xFF) -
                                       static_cast<int>((expected >> shift) & 0xFF);
                EXPECT_LE(std::abs(difference), 12) << std::hex << actual << " vs " << expected;
            }
        }
        // The bar at 200 x 100 and 50 %: grey from x 12.6 to 74.9 and y 90.75
        // to 98.3, white from x 15.6 to 43.75 and y 93.75 to 95.3.
        EXPECT_EQ(Pixel(loading, 30, 94), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(loading, 60, 94), 0x606060FFu);
        // y = 91 lies inside the grey from 90.75 but above the white from 93.75, so it is grey.
        EXPECT_EQ(Pixel(loading, 30, 91), 0x606060FFu);
        // x = 80 lies past the grey's right end at 74.9.
        EXPECT_NE(Pixel(loading, 80, 94), 0x606060FFu);

        const host::sim::png::Image loaded = Screenshot(run, 1);
        // With loading off, both the picture spot and the bar spot show the same plain colour, so
        // neither the picture nor the bar is left.
        EXPECT_EQ(Pixel(loaded, 5, 5), 0x181C24FFu);
        EXPECT_EQ(Pixel(loaded, 30, 94), 0x181C24FFu);
    }

    // At 1920 x 1080 and 50 % the bar's grey background spans x 147 to 693
    // and y 1009.5 to 1032.375, its white fill x 150 to 420 and y 1012.5 to
    // 1029.375: both rectangles in one command of the foreground draw list,
    // and on the pixels of the frame.
    TEST(GameFrames, TheLoadingBarAtFullHdAndHalfway)
    {
        const SimRun run(json{{"screen", {1920, 1080}},
                              {"local_time", "2026-06-15T12:00:00"},
                              {"trace_draw", true},
                              {"steps", {{{"loading", 50}}, {{"frames", 1}}, {{"screenshot", "bar.png"}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        std::vector<json> bar;
        // Only the draws of the ##Foreground window are kept; the bar must be exactly one of them.
        for (const json& draw : run.Records("draw"))
        {
            if (draw["window"] == "##Foreground")
            {
                bar.push_back(draw);
            }
        }
        ASSERT_EQ(bar.size(), 1u);
        // Two rectangles give 12 elements, six for each.
        EXPECT_EQ(bar[0]["elements"], 12) << "two rectangles";
        // The command's bounds equal the grey rectangle's corners as floats.
        EXPECT_EQ(bar[0]["bounds"], json::parse("[147.0, 1009.5, 693.0, 1032.375]"));

        const host::sim::png::Image frame = Screenshot(run);
        ASSERT_EQ(frame.width, 1920u);
        constexpr std::uint32_t kGrey = 0x606060FF;
        constexpr std::uint32_t kWhite = 0xFFFFFFFF;
        struct Probe
        {
            std::uint32_t x, y;
            std::uint32_t colour;
        };
        // A pixel counts as covered when its centre, x + 0.5, falls inside. So 149 is grey and 150
        // white; 419 is white and 420 grey; row 1011 (centre 1011.5 < 1012.5) is grey, row 1013 is
        // white, and row 1029 (centre 1029.5 > 1029.375) is grey again.
        for (const Probe& probe : {Probe{147, 1010, kGrey}, Probe{692, 1031, kGrey}, Probe{149, 1020, kGrey},
                                   Probe{150, 1013, kWhite}, Probe{419, 1028, kWhite}, Probe{420, 1020, kGrey},
                                   Probe{300, 1011, kGrey}, Probe{300, 1029, kGrey}})
        {
            EXPECT_EQ(Pixel(frame, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
        }
        // Centres 146.5 < 147, 693.5 > 693, 1008.5 < 1009.5 and 1032.5 > 1032.375 all fall outside
        // the grey rectangle.
        for (const auto& [x, y] : {std::pair{146u, 1020u}, std::pair{693u, 1020u}, std::pair{300u, 1008u},
                                   std::pair{300u, 1032u}})
        {
            EXPECT_NE(Pixel(frame, x, y), kGrey) << x << "," << y << " lies outside the bar";
        }
    }

    TEST(GameFrames, TheGameResetsItsDeviceWhichCanRefuse)
    {
        const SimRun run(json{{"screen", {64, 48}},
                              {"steps", {{{"frames", 1}}, {{"reset", "fail"}}, {{"reset", "ok"}}, {{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const std::vector<json> resets = run.Records("game_reset");
        // Both game resets are recorded with their result as hex text, and both reach the device.
        // The second device reset carries the screen width.
        ASSERT_EQ(resets.size(), 2u);
        EXPECT_EQ(resets[0]["result"], "0x8007000e");
        EXPECT_EQ(resets[1]["result"], "0x00000000");
        const std::vector<json> deviceResets = run.Records("reset");
        ASSERT_EQ(deviceResets.size(), 2u);
        EXPECT_EQ(deviceResets[1]["width"], 64);
        // A refused reset does not stop the next frame: there is one present for each frame step.
        EXPECT_EQ(run.Records("present").size(), 2u);
    }

    TEST(GameFrames, WhenRenderWareFailsTheGameEndsWithoutAFrame)
    {
        // RenderWare starts once, fails, and nothing is ever presented or counted as a frame.
        const SimRun run(json{{"renderware_fails", true}, {"steps", {{{"frames", 2}}}}});
        const std::vector<json> renderWare = run.Records("renderware");
        ASSERT_EQ(renderWare.size(), 1u);
        EXPECT_EQ(renderWare[0]["ok"], false);
        EXPECT_TRUE(run.Records("present").empty());
        EXPECT_TRUE(run.Records("frames").empty());
        // The client ends the game on it.
        EXPECT_EQ(run.ExitCode(), 1);
        EXPECT_TRUE(run.HasLog("Game failed to initialize RenderWare!"));
        EXPECT_TRUE(run.HasLog("Manual crash. Reason: RenderWare initialization failed"));
        EXPECT_FALSE(run.HasLog("ImGui initialized"));
    }

    TEST(GameFrames, StepsThatCannotDoTheirWorkSayWhyAndTheGameGoesOn)
    {
        const SimRun early(json{{"steps", {{{"screenshot", "early.png"}}, {{"frames", 1}}}}});
        EXPECT_EQ(early.ExitCode(), 0);
        const std::vector<json> shots = early.Records("screenshot");
        ASSERT_EQ(shots.size(), 1u);
        // A screenshot taken before any present records only its type and an error, and writes no
        // file.
        EXPECT_EQ(shots[0], (json{{"type", "screenshot"}, {"error", "no frame has been presented yet"}}));
        EXPECT_FALSE(std::filesystem::exists(early.Result().gameDir.parent_path() / "early.png"));
        // The frame after the failed step still runs.
        EXPECT_EQ(early.Records("frames").size(), 1u);

        // With no window the game has no device, so reset and screenshot both record the same
        // error, and the game still exits with 0.
        const SimRun windowless(json{{"create_window", false}, {"steps", {{{"reset", "ok"}}, {{"screenshot", "a.png"}}}}});
        EXPECT_EQ(windowless.ExitCode(), 0);
        const std::string noDevice = "the game has no device (RenderWare is not initialised)";
        ASSERT_EQ(windowless.Records("game_reset").size(), 1u);
        EXPECT_EQ(windowless.Records("game_reset")[0]["error"], noDevice);
        ASSERT_EQ(windowless.Records("screenshot").size(), 1u);
        EXPECT_EQ(windowless.Records("screenshot")[0]["error"], noDevice);
    }

    TEST(GameFrames, ScreenBackgroundAndFileKeysAreChecked)
    {
        struct Bad
        {
            json document;
            std::string error;
        };
        // screen needs two items, each from 1 to 8192, so 0 and 9000 fail on range and the
        // one-item array fails on shape. background needs a leading # and six hex digits, and G is
        // not one. A file's base64 text must decode.
        const std::vector<Bad> cases = {
            {json{{"screen", {0, 480}}}, R"(bad scenario: "screen" must be [width, height], each 1 to 8192)"},
            {json{{"screen", {640}}}, R"(bad scenario: "screen" must be [width, height], each 1 to 8192)"},
            {json{{"screen", {640, 9000}}}, R"(bad scenario: "screen" must be [width, height], each 1 to 8192)"},
            {json{{"background", "204080"}}, R"(bad scenario: "background" must be a colour "#RRGGBB")"},
            {json{{"background", "#20408G"}}, R"(bad scenario: "background" must be a colour "#RRGGBB")"},
            {json{{"files", {{{"path", "game/a.png"}, {"base64", "iVBOR"}}}}},
             R"(bad scenario: file "game/a.png" has a "base64" that is not base64)"},
        };
        for (const Bad& bad : cases)
        {
            EXPECT_EQ(ScenarioError(bad.document), bad.error) << bad.document.dump();
        }
        // Hex digits are read in either case and stored as 0xRRGGBB with no alpha byte, unlike the
        // packing that Pixel uses.
        const host::sim::Scenario scenario = host::sim::ParseScenario(json{{"screen", {800, 600}}, {"background", "#0a0B0c"}});
        EXPECT_EQ(scenario.screen.width, 800u);
        EXPECT_EQ(scenario.screen.height, 600u);
        EXPECT_EQ(scenario.screen.background, 0x0A0B0Cu);
    }
}
