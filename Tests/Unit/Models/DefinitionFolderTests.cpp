/*
 * Checks the folder walk that hands definition files to a loader: which entries are read, in what
 * order, what is logged, and what happens when the folder is empty or missing. The loader and the
 * count of held definitions are passed in as callbacks. The tests can therefore record names and
 * set the total that the closing log line reports.
 */
#include "Client/Private/Models/DefinitionFolder.h"

#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    void Touch(const fs::path& file)
    {
        std::ofstream(file) << "{}";
    }

    TEST(DefinitionFolder, RegularFilesNotSwitchedOffAreReadInNameOrderAndCounted)
    {
        LogCapture log;
        const TempDir dir;
        // The underscore-prefixed file is skipped, names without .json are still read, and the
        // subfolder and its file are never passed to the loader.
        for (const char* name : {"taxi.json", "bus", "_bus.json", "bus.json", "Zebra.txt"})
        {
            Touch(dir.Path() / name);
        }
        fs::create_directory(dir.Path() / "inner");
        Touch(dir.Path() / "inner" / "deep.json");

        std::vector<std::string> read;
        // held starts at 3 and each of the four reads adds one, so the log reports 7. The count
        // comes from the callback after the walk, not from the files read.
        std::size_t held = 3; // from an earlier walk
        const auto load = [&](const fs::path& file) {
            read.push_back(file.filename().string());
            ++held;
        };
        LoadDefinitionFolder(dir.Path(), "ped", load, [&] { return held; });
        // Byte order of the names: capitals first.
        EXPECT_EQ(read, (std::vector<std::string>{"Zebra.txt", "bus", "bus.json", "taxi.json"}));
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Loading custom ped models", "Loaded 7 custom ped models"}));
    }

    TEST(DefinitionFolder, AnEmptyFolderCountsWhatIsHeldAndAMissingOneRaises)
    {
        LogCapture log;
        const TempDir dir;
        LoadDefinitionFolder(
            dir.Path(), "object", [](const fs::path&) { FAIL() << "nothing to read"; }, [] { return std::size_t{0}; });
        EXPECT_EQ(log.Messages().back(), "Loaded 0 custom object models");
        // A folder that does not exist throws filesystem_error instead of logging a count.
        EXPECT_THROW(LoadDefinitionFolder(
                         dir.Path() / "vehicles", "vehicle", [](const fs::path&) {}, [] { return std::size_t{0}; }),
                     fs::filesystem_error);
    }
}
