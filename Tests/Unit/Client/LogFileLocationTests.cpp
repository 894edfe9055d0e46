/*
 * Checks that ChooseLogFilePath creates the VELMORA folder in the working directory, or reuses an
 * existing one, and returns the relative log path inside it.
 */
#include "Client/Private/LogFileLocation.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
    namespace fs = std::filesystem;

    TEST(LogFileLocation, CreatesOrReusesTheVelmoraFolder)
    {
        TempDir dir;
        // The returned path is relative, so the working directory is moved into the temporary
        // folder for the test.
        ScopedCurrentDir cwd(dir.Path());

        EXPECT_EQ(ChooseLogFilePath(), "VELMORA/client.log");
        EXPECT_TRUE(fs::is_directory(dir.Path() / "VELMORA"));
        EXPECT_EQ(ChooseLogFilePath(), "VELMORA/client.log");
    }

    TEST(LogFileLocation, FileInTheWayIsAFilesystemError)
    {
        TempDir dir;
        ScopedCurrentDir cwd(dir.Path());
        // A plain file with that name blocks the folder's creation, and the set-up must throw the
        // filesystem_error from create_directory.
        std::ofstream(dir.Path() / "VELMORA") << "not a folder";

        try
        {
            ChooseLogFilePath();
            FAIL() << "a file named VELMORA must stop the log set-up";
        }
        catch (const fs::filesystem_error& e)
        {
            EXPECT_NE(std::string(e.what()).find("create_directory"), std::string::npos) << e.what();
        }
    }
}
