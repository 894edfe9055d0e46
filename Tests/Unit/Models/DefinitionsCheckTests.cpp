/*
 * Runs the definitions checker over the example and broken definition folders under the default
 * game directory and compares its per-file report lines. Lines turns the output into a map from
 * the path relative to the root to the message, so the comparison does not depend on print order.
 * The result's counts must match the lines: each file checked gets one line, and each failing one
 * carries the message the game would log.
 */
#include "Tools/Models/DefinitionsCheck.h"

#include "Host/Sim/Scenario/Runner.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace
{
    namespace fs = std::filesystem;

    // The checker's lines by path relative to the folder checked.
    std::map<std::string, std::string> Lines(const fs::path& root, const std::string& output)
    {
        std::map<std::string, std::string> lines;
        std::istringstream stream(output);
        // The prefix ends in "/", so the checker must join the root and the relative path with a
        // forward slash.
        const std::string prefix = root.string() + "/";
        for (std::string line; std::getline(stream, line);)
        {
            EXPECT_TRUE(line.starts_with(prefix)) << line;
            // The search for ": " starts after the prefix, so the root itself cannot split the
            // line. For example, "<root>/peds/courier.json: ok" gives the key "peds/courier.json"
            // and the value "ok".
            const std::size_t colon = line.find(": ", prefix.size());
            lines[line.substr(prefix.size(), colon - prefix.size())] = line.substr(colon + 2);
        }
        return lines;
    }

    TEST(DefinitionsCheck, TheExampleDefinitionsAllPassAndSwitchedOffOnesAreNotRead)
    {
        const fs::path root = host::sim::DefaultGameDir() / "VELMORA" / "models" / "definitions";
        std::ostringstream out;
        const DefinitionsCheckResult result = CheckDefinitions(root, out);
        // Exactly four files are counted and listed, so a switched-off file appears in neither.
        EXPECT_EQ(result.files, 4u);
        EXPECT_EQ(result.failed, 0u);
        EXPECT_EQ(Lines(root, out.str()), (std::map<std::string, std::string>{{"objects/bench.json", "ok"},
                                                                              {"objects/road_sign.json", "ok"},
                                                                              {"peds/courier.json", "ok"},
                                                                              {"vehicles/patrol.json", "ok"}}));
    }

    TEST(DefinitionsCheck, EachBrokenDefinitionGetsTheMessageTheGameLogs)
    {
        const fs::path root = host::sim::DefaultGameDir() / "broken-models" / "definitions";
        std::ostringstream out;
        const DefinitionsCheckResult result = CheckDefinitions(root, out);
        std::map<std::string, std::string> lines = Lines(root, out.str());
        // files, failed and the number of lines all match: every broken file is read, fails and
        // gets one line.
        EXPECT_EQ(result.files, lines.size());
        EXPECT_EQ(result.failed, lines.size());

        // The JSON library's parse error names the place; only its start is
        // ours to know.
        ASSERT_TRUE(lines.contains("objects/not_json.json"));
        EXPECT_TRUE(lines["objects/not_json.json"].starts_with("Got an exception: [json.exception.parse_error.101] "))
            << lines["objects/not_json.json"];
        lines.erase("objects/not_json.json");

        // Object and vehicle failures read "Got an exception:", and ped failures read "Parsing
        // error:". Each message is compared in full.
        EXPECT_EQ(lines, (std::map<std::string, std::string>{
                             {"objects/distance_as_text.json",
                              "Got an exception: [json.exception.type_error.302] type must be number, but is string"},
                             {"objects/lower_case_flag.json", "Got an exception: Invalid object model flag"},
                             {"objects/top_level_array.json",
                              "Got an exception: [json.exception.type_error.305] cannot use operator[] with a string "
                              "argument with array"},
                             {"peds/fractional_id.json", "Parsing error: Field .id must be an integer, but is 'number'"},
                             {"peds/missing_stat.json", "Parsing error: Required field .statName does not exist"},
                             {"peds/voice_from_another_table.json",
                              "Parsing error: Field .voiceMax has invalid enum value"},
                             {"vehicles/car_without_wheel.json",
                              "Got an exception: [json.exception.type_error.302] type must be number, but is null"},
                             {"vehicles/nine_pairs.json", "Got an exception: pairs has invalid length (from 1 to 8)"},
                             {"vehicles/unknown_horn.json", "Got an exception: invalid 'audio.hornType'"},
                         }));
    }

    TEST(DefinitionsCheck, AFolderThatCannotBeListedFailsTheCheck)
    {
        // The root is one level too high, so none of the three kind folders exist under it.
        const fs::path root = host::sim::DefaultGameDir() / "VELMORA" / "models";
        std::ostringstream out;
        const DefinitionsCheckResult result = CheckDefinitions(root, out);
        // No objects, peds or vehicles folders there.
        EXPECT_EQ(result.files, 0u);
        // One failure for each kind folder that cannot be listed (objects, peds and vehicles),
        // with no files read.
        EXPECT_EQ(result.failed, 3u);
        EXPECT_NE(out.str().find((root / "objects").string() + ": the folder cannot be read: "), std::string::npos);
    }
}
