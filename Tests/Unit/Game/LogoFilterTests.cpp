/*
 * Checks LogoFilter's verdicts on on-screen text. Only the top-right corner is judged, and sprites
 * and logo words are hidden there. A server name is hidden only on its own line and is reported
 * back. Load reads the branding from JSON and falls back to no branding when the file is broken or
 * missing.
 */
#include "Client/Private/Game/SAMP/LogoFilter.h"

#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace
{
    LogoFilter Branded()
    {
        // Two logo words and three server names, all lowercase, which is how the verdict's
        // serverName reports them.
        return LogoFilter(LogoFilter::Branding{{"velmora", "vlm"}, {"velmora one", "velmora two", "velmora three"}});
    }

    TEST(LogoFilter, JudgesTheTopRightCorner)
    {
        struct Case
        {
            float x;
            float y;
            std::string text;
            bool hide;
            std::optional<std::string> serverName;
        };
        // The corner is x above 550 and y below 70; sprites are recognized by "ld_" anywhere in
        // the text, ignoring case, and server names only at y 16.5.
        const Case cases[] = {
            {560, 10, "LD_BEAT:chit", true, std::nullopt},    // a sprite, in capitals
            {540, 10, "LD_BEAT:chit", false, std::nullopt},   // left of the corner
            {550, 10, "LD_BEAT:chit", false, std::nullopt},   // on its edge
            {560, 70, "LD_BEAT:chit", false, std::nullopt},   // below it
            {560, 69.9f, "VelMora", true, std::nullopt},      // a logo word, any case
            {560, 10, "ld", false, std::nullopt},             // too short for a sprite
            {560, 10, "xld_", true, std::nullopt},            // "ld_" anywhere
            {560, 16.5f, "Velmora Two", true, "velmora two"}, // the server's name on its line
            {560, 16.0f, "Velmora Two", false, std::nullopt}, // not on its line
            {560, 17.0f, "Velmora Two", false, std::nullopt},
            {560, 16.5f, "Other Server", false, std::nullopt},
        };
        const LogoFilter filter = Branded();
        for (const Case& c : cases)
        {
            const LogoFilter::Verdict verdict = filter.Judge(c.x, c.y, c.text);
            EXPECT_EQ(verdict.hide, c.hide) << c.x << "," << c.y << " " << c.text;
            EXPECT_EQ(verdict.serverName, c.serverName) << c.x << "," << c.y << " " << c.text;
        }
    }

    TEST(LogoFilter, LoadsTheBrandingFileAndSurvivesABrokenOne)
    {
        const TempDir dir;
        const auto file = dir.Path() / "branding.json";
        std::ofstream(file) << R"({"logo_words": ["VelMora", "x"], "server_names": ["A", "B", "Сервер"]})";
        const LogoFilter loaded = LogoFilter::Load(file);
        // Logo words from the file match regardless of case.
        EXPECT_TRUE(loaded.Judge(600, 10, "velmora").hide);
        // Names are compared in the ANSI code page the server writes in.
        const std::string ansiName = "\xD1\xE5\xF0\xE2\xE5\xF0";
        EXPECT_TRUE(loaded.Judge(600, 16.5f, ansiName).hide);

        const LogCapture log;
        std::ofstream(file) << "{ not json";
        // Broken JSON leaves no logo words, so the word is shown, while a missing file still hides
        // sprites, which need no branding; LogCapture starts after the good load, so only these
        // two failures are logged.
        EXPECT_FALSE(LogoFilter::Load(file).Judge(600, 10, "velmora").hide);
        EXPECT_TRUE(LogoFilter::Load(dir.Path() / "missing.json").Judge(600, 10, "ld_x").hide);
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    }
}
