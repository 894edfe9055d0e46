/*
 * Tests how FontsManager reads fonts.cfg into the font atlas of a Dear ImGui context. A fixture
 * copies real font files into a temporary fonts folder. Load writes the config text and
 * initializes the manager with the config file and that folder. The tests then look fonts up by
 * key, count the atlas's fonts and read the captured log. TearDown drops the manager before
 * destroying the context.
 */
#include "Client/Private/FontsManager.h"

#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    // These system fonts must exist on the test machine, since SetUp copies them and copy_file
    // throws otherwise.
    const std::filesystem::path kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::filesystem::path kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // A Dear ImGui context with a fonts folder holding a.ttf, b.ttf and
    // fonts/x.ttf, and fonts.cfg beside it.
    class FontsFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            context_ = ImGui::CreateContext();
            std::filesystem::create_directories(Fonts() / "fonts");
            std::filesystem::copy_file(kRegular, Fonts() / "a.ttf");
            std::filesystem::copy_file(kBold, Fonts() / "b.ttf");
            std::filesystem::copy_file(kBold, Fonts() / "fonts" / "x.ttf");
        }

        // The manager is dropped first because the fonts it hands out belong to this context's
        // atlas.
        void TearDown() override
        {
            Singleton<FontsManager>::Terminate();
            ImGui::DestroyContext(context_);
        }

        std::filesystem::path Fonts() const
        {
            return dir_.Path() / "assets";
        }

        void Load(const std::string& config)
        {
            const std::filesystem::path file = dir_.Path() / "fonts.cfg";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before Initialize reads it.
            std::ofstream(file, std::ios::binary) << config;
            Singleton<FontsManager>::Initialize(file, Fonts());
        }

        static std::string NameOf(const ImFont* font)
        {
            // The tests expect the debug name to be the font's file name, as in "b.ttf".
            return font != nullptr ? font->GetDebugName() : "<none>";
        }

        FontsManager& Manager()
        {
            return Singleton<FontsManager>::Get();
        }

        TempDir dir_;
        ImGuiContext* context_ = nullptr;
        LogCapture log_;
    };

    TEST_F(FontsFixture, NamedFontsAndTheDefaultForEverythingElse)
    {
        // Lines ending in CRLF, blank lines and comment lines are all accepted. Only Default and
        // Chat are loaded, so the atlas holds 2 fonts and the unlisted "Debug" gets the default.
        Load("# fonts of the overlays\r\nDefault=a.ttf\r\n\r\nChat=b.ttf\r\n");
        EXPECT_EQ(NameOf(Manager().GetFont("Chat")), "b.ttf");
        EXPECT_EQ(NameOf(Manager().GetFont("Debug")), "a.ttf");
        EXPECT_EQ(Manager().GetFont("Default"), Manager().DefaultFont());
        EXPECT_EQ(ImGui::GetIO().FontDefault, Manager().DefaultFont());
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 2);
    }

    TEST_F(FontsFixture, TheFirstDefinitionOfAKeyStays)
    {
        // The atlas ends up with 3 fonts: a.ttf, b.ttf and the ignored second Chat.
        Load("Default=a.ttf\nChat=b.ttf\nChat=a.ttf\n");
        EXPECT_EQ(NameOf(Manager().GetFont("Chat")), "b.ttf");
        // The second one was loaded all the same.
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 3);
    }

    TEST_F(FontsFixture, RelativePathsStartInTheFontsFolderAndAbsoluteOnesStandAlone)
    {
        // The absolute path is used as it stands. The relative one loses its leading spaces, and
        // its backslash becomes a separator under the fonts folder, as the logged path shows.
        Load("Default=" + kRegular.string() + "\nChat=  fonts\\x.ttf\n");
        EXPECT_EQ(NameOf(Manager().DefaultFont()), "DejaVuSans.ttf");
        EXPECT_EQ(NameOf(Manager().GetFont("Chat")), "x.ttf");
        const std::string expected = "Loading font \"Chat\" from file \"" + (Fonts() / "fonts" / "x.ttf").string() + "\"";
        const std::vector<std::string> messages = log_.Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end());
    }

    TEST_F(FontsFixture, BadLinesAndMissingFilesAreLoggedAndSkipped)
    {
        // Expected errors in order: an invalid line takes two messages, the line being the second.
        // A missing file gives its full path and key. "Title=" is invalid because its path is
        // empty. Chat falls back to the default.
        Load("Default=a.ttf\nthis line has no equals sign\nChat=missing.ttf\nTitle=\n");
        EXPECT_EQ(Manager().GetFont("Chat"), Manager().DefaultFont());
        const std::vector<std::string> expected = {
            "Invalid line in fonts config:",
            "  this line has no equals sign",
            "Font file \"" + (Fonts() / "missing.ttf").string() + "\" doesn't exists (for key \"Chat\")",
            "Invalid line in fonts config:",
            "  Title=",
        };
        std::vector<std::string> errors;
        for (const CapturedLine& line : log_.Lines())
        {
            if (line.level == LogLevel::Error)
            {
                errors.push_back(line.message);
            }
        }
        EXPECT_EQ(errors, expected);
    }

    TEST_F(FontsFixture, AFolderIsNotAFontFile)
    {
        // A folder named fonts does exist, yet Chat still falls back to the default.
        Load("Default=a.ttf\nChat=fonts\n");
        EXPECT_EQ(Manager().GetFont("Chat"), Manager().DefaultFont());
    }
}
