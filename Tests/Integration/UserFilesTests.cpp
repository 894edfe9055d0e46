// The game's user-files folder: made once below the Documents folder with the
// ordinary folder's settings file, and given to the game unless the switch
// keeps the ordinary one.
#include "Support/SimRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace
{
    using nlohmann::json;
    namespace fs = std::filesystem;

    // Runs the simulated game once per case with a staged Documents tree and checks the "Velmora
    // User Files" folder below it. The folder is made at start and gets a copy of the ordinary
    // folder's gta_sa.set only when the folder is new. It is reported to the game through the
    // user_files record unless the command-line switch is given. Files are staged by paths under
    // "documents/", and results are read back from the directory that Documents() rebuilds. Copy
    // failures and known-folder failures are checked through the run's log.
    const std::string kOrdinarySettings = "documents/GTA San Andreas User Files/gta_sa.set";
    const std::string kOwnSettings = "documents/Velmora User Files/gta_sa.set";

    fs::path Documents(const SimRun& run)
    {
        // Results are read from the simulated user's Documents, in a "user" folder beside the game
        // folder.
        return run.Result().gameDir.parent_path() / "user" / "Documents";
    }

    std::optional<std::string> ReadFile(const fs::path& path)
    {
        // Binary mode keeps the bytes as written, so "ordinary" compares exactly. A missing file
        // gives nullopt, which never equals an expected string.
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    json File(const std::string& path, const std::string& content)
    {
        return {{"path", path}, {"content", content}};
    }

    std::string GameFolder(const SimRun& run)
    {
        // An empty string stands for "not exactly one record", either none or two or more, so a
        // second report fails the comparison just as a missing one does.
        const std::vector<json> folders = run.Fields("user_files", "folder");
        return folders.size() == 1 ? folders[0].get<std::string>() : "";
    }

    TEST(UserFiles, TheFirstStartMakesTheFolderWithTheOrdinarySettings)
    {
        const SimRun run(json{{"files", {File(kOrdinarySettings, "ordinary")}}, {"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(ReadFile(Documents(run) / "Velmora User Files" / "gta_sa.set"), "ordinary");
        // The game gets the folder relative to Documents, with a leading backslash.
        EXPECT_EQ(GameFolder(run), "\\Velmora User Files");
    }

    TEST(UserFiles, ALaterStartLeavesTheFolderAsThePlayerLeftIt)
    {
        // Both the ordinary file and an existing own copy are staged. The own copy must come
        // through untouched, so copying happens only into a folder that did not exist yet.
        const SimRun run(json{{"files", {File(kOrdinarySettings, "ordinary"), File(kOwnSettings, "changed")}},
                              {"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(ReadFile(Documents(run) / "Velmora User Files" / "gta_sa.set"), "changed");
    }

    TEST(UserFiles, WithoutOrdinarySettingsTheFolderIsMadeEmpty)
    {
        const SimRun run(json{{"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        const fs::path folder = Documents(run) / "Velmora User Files";
        ASSERT_TRUE(fs::is_directory(folder));
        // Nothing is copied when there is nothing to copy, yet the folder itself is still made.
        EXPECT_TRUE(fs::is_empty(folder));
    }

    TEST(UserFiles, TheSwitchKeepsTheGameOnItsOrdinaryFolderButTheFolderIsMade)
    {
        const SimRun run(json{{"command_line", "gta_sa.exe Player@127.0.0.1@7777@ --vlm-original-user-files-directory"},
                              {"files", {File(kOrdinarySettings, "ordinary")}},
                              {"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        EXPECT_EQ(GameFolder(run), "\\GTA San Andreas User Files");
        EXPECT_EQ(ReadFile(Documents(run) / "Velmora User Files" / "gta_sa.set"), "ordinary");
    }

    TEST(UserFiles, AFailedCopyIsLoggedAndTheGameStillGetsTheFolder)
    {
        // A folder where the settings file should be cannot be copied.
        const SimRun run(json{{"files", {{{"path", kOrdinarySettings}, {"dir", true}}}}, {"steps", {{{"frames", 1}}}}});
        ASSERT_EQ(run.ExitCode(), 0);
        bool logged = false;
        for (const std::string& text : run.LogTexts())
        {
            // rfind at position 0 is a prefix test, because the message goes on with the failure's
            // details.
            logged |= text.rfind("Failed to copy original game settings to a new user files directory: ", 0) == 0;
        }
        EXPECT_TRUE(logged);
        EXPECT_EQ(GameFolder(run), "\\Velmora User Files");
    }

    TEST(UserFiles, AFolderTheSystemCannotGiveIsLoggedWithItsCode)
    {
        // known_folders_fail makes the system refuse the Documents lookup. Only the logged HRESULT
        // line is checked, not the exit code.
        const SimRun run(json{{"known_folders_fail", true}, {"steps", {{{"frames", 1}}}}});
        EXPECT_TRUE(run.HasLog("HRESULT Failed (0x80070005): Access is denied."));
    }
}
