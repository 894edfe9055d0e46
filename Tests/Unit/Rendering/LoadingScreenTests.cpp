/*
 * Tests ChooseLoadingScreenAsset, which picks an asset from a JSON config for a given month and
 * falls back to fallback_asset, along with the messages it logs. LoadingScreen::Bar is checked for
 * the geometry of the progress bar.
 */
#include "Client/Private/LoadingScreen.h"
#include "Client/Private/Rendering/LoadingScreenVariants.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    // Months count from 0, so June is 5.
    constexpr int kJune = 5;

    // Adds a string fallback to the variants text, which must parse to a JSON object, so only the
    // variants vary between cases.
    nlohmann::json Config(const char* variants)
    {
        nlohmann::json root = nlohmann::json::parse(variants);
        root["fallback_asset"] = "fallback.png";
        return root;
    }

    TEST(LoadingScreenVariants, TheFirstApplicableVariantInNameOrderWins)
    {
        struct Case
        {
            const char* name;
            const char* variants;
            std::string asset;
        };
        // Traced rules: variants are tried in byte order of their names, so "B" comes before "b",
        // and the first valid applicable one wins. A missing months list means every month. Months
        // are truncated toward zero to 32 bits: 5.9 gives 5 and -0.5 gives 0. 4294967301 is 2^32 +
        // 5 and so becomes 5. 1e300 fits no 32-bit integer and matches nothing. Elements are read
        // only until a match, so [5, "x"] matches while ["x", 5] makes the variant invalid.
        const Case cases[] = {
            {"no months means every month", R"({"variants": {"b": {"asset": "b.png", "months": [5]},
                                                              "a": {"asset": "a.png"}}})",
             "a.png"},
            {"months count from 0", R"({"variants": {"v": {"asset": "v.png", "months": [6]}}})", "fallback.png"},
            {"fractions are truncated", R"({"variants": {"v": {"asset": "v.png", "months": [5.9]}}})", "v.png"},
            {"negative fractions toward zero", R"({"variants": {"v": {"asset": "v.png", "months": [-0.5, 5]}}})",
             "v.png"},
            {"a match before a bad element", R"({"variants": {"v": {"asset": "v.png", "months": [5, "x"]}}})",
             "v.png"},
            {"a bad element before a match", R"({"variants": {"v": {"asset": "v.png", "months": ["x", 5]}}})",
             "fallback.png"},
            {"a fraction no 32-bit integer holds is no month",
             R"({"variants": {"v": {"asset": "v.png", "months": [1e300, -1e300]}}})", "fallback.png"},
            {"whole numbers are taken to 32 bits", R"({"variants": {"v": {"asset": "v.png", "months": [4294967301]}}})",
             "v.png"},
            {"byte order of names", R"({"variants": {"b": {"asset": "b.png"}, "B": {"asset": "B.png"}}})", "B.png"},
            {"invalid variants fall back", R"({"variants": {"a": 3, "b": {"months": [5]}, "c": {"asset": 1},
                                                             "d": {"asset": "d.png", "months": 5}}})",
             "fallback.png"},
            {"variants as a list", R"({"variants": []})", "fallback.png"},
            {"no variants", R"({})", "fallback.png"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const LogCapture log;
            EXPECT_EQ(ChooseLoadingScreenAsset(Config(c.variants), kJune), c.asset);
        }
    }

    TEST(LoadingScreenVariants, TellsWhatItCheckedAndWhy)
    {
        std::vector<std::string> messages;
        {
            const LogCapture log;
            // e is valid, but its month 1 is not June, so it is checked without an error. f
            // matches and ends the search before any fallback message.
            ChooseLoadingScreenAsset(Config(R"({"variants": {"a": 3, "b": {"months": [5]}, "c": {"asset": "c.png",
            "months": "June"}, "d": {"asset": "d.png", "months": ["x", 5]}, "e": {"asset": "e.png", "months": [1]},
            "f": {"asset": "f.png", "months": [5]}}})"),
                                     kJune);
            messages = log.Messages();
        }
        const std::vector<std::string> expected = {
            "[LoadingScreen] Checking variant \"a\"",
            "Variant a is invalid: not an object",
            "[LoadingScreen] Checking variant \"b\"",
            "Variant b is invalid: does not have an asset",
            "[LoadingScreen] Checking variant \"c\"",
            "Variant c is invalid: months is not an array",
            "[LoadingScreen] Checking variant \"d\"",
            "Variant d is invalid: months[0] is not a number",
            "[LoadingScreen] Checking variant \"e\"",
            "[LoadingScreen] Checking variant \"f\"",
            "Found valid loading screen variant: \"f\"",
        };
        EXPECT_EQ(messages, expected);

        // An empty list of variants logs both its own message and the fallback message.
        const LogCapture empty;
        ChooseLoadingScreenAsset(Config(R"({"variants": []})"), kJune);
        EXPECT_EQ(empty.Messages(), (std::vector<std::string>{"Loading screens config does not have any variants!",
                                                              "No applicable loading screen found, using fallback..."}));
    }

    TEST(LoadingScreenVariants, AConfigWithoutAStringFallbackIsRefused)
    {
        // The fallback must be a string inside an object. A number, a missing key, an array root
        // and a string root are all refused with the same message.
        for (const char* text : {R"({"fallback_asset": 3})", R"({})", R"([])", R"("fallback.png")"})
        {
            SCOPED_TRACE(text);
            try
            {
                ChooseLoadingScreenAsset(nlohmann::json::parse(text), kJune);
                ADD_FAILURE() << "accepted";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "Loading screens config does not have fallback asset (fallback_asset)");
            }
        }
    }

    TEST(LoadingScreenBar, LiesAtTheBottomLeftAndFillsWithTheProgress)
    {
        // Traced: the fill starts 3 units inside the background on each side (147 to 150 across,
        // 1009.5 to 1012.5 down). Full progress would make the fill 540 wide, so 50 gives 150 +
        // 270 = 420.
        const LoadingScreen::BarGeometry bar = LoadingScreen::Bar(1920, 1080, 50);
        EXPECT_FLOAT_EQ(bar.backgroundMin[0], 147.0f);
        EXPECT_FLOAT_EQ(bar.backgroundMin[1], 1009.5f);
        EXPECT_FLOAT_EQ(bar.backgroundMax[0], 693.0f);
        EXPECT_FLOAT_EQ(bar.backgroundMax[1], 1032.375f);
        EXPECT_FLOAT_EQ(bar.fillMin[0], 150.0f);
        EXPECT_FLOAT_EQ(bar.fillMin[1], 1012.5f);
        EXPECT_FLOAT_EQ(bar.fillMax[0], 420.0f);
        EXPECT_FLOAT_EQ(bar.fillMax[1], 1029.375f);

        // The progress is not clamped.
        EXPECT_FLOAT_EQ(LoadingScreen::Bar(1920, 1080, 150).fillMax[0], 150.0f + 1.5f * 540.0f);
        // No progress leaves a fill of zero width.
        EXPECT_FLOAT_EQ(LoadingScreen::Bar(1920, 1080, 0).fillMax[0], 150.0f);
    }
}
