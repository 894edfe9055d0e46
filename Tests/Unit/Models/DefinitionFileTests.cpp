/*
 * Feeds definition files written to a temporary folder to the object, ped and vehicle readers and
 * checks what each reports. The fixture writes one file per case. It collects one outcome per
 * reader, in object, ped, vehicle order, as either "ok" or the last line of a two-line failure.
 * The hostile-file test pins the object reader's exact message for each case and only requires
 * that the other two readers refuse. A file that does not exist must give a parse error from every
 * reader.
 */
#include "Client/Private/Models/DefinitionFile.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
    namespace fs = std::filesystem;

    class DefinitionFileTest : public ::testing::Test
    {
    protected:
        fs::path Write(const std::string& content)
        {
            const fs::path file = dir_.Path() / "definition.json";
            // Binary mode writes the NUL byte and the invalid UTF-8 pair unchanged. The temporary
            // stream closes at the end of the statement, so the file is complete before any reader
            // opens it.
            std::ofstream(file, std::ios::binary) << content;
            return file;
        }

        // Each reader's outcome: "ok" or the message after the line naming
        // the file.
        std::vector<std::string> ReadAsEveryKind(const fs::path& file)
        {
            std::vector<std::string> outcomes;
            // A generic lambda, so one body handles the result of each reader whatever its type.
            const auto outcome = [&](const auto& read) {
                using Failure = std::vector<std::string>;
                if (const auto* failure = std::get_if<Failure>(&read))
                {
                    EXPECT_EQ(failure->size(), 2u);
                    outcomes.push_back(failure->back());
                }
                else
                {
                    outcomes.push_back("ok");
                }
            };
            outcome(ReadObjectDefinitionFile(file));
            outcome(ReadPedDefinitionFile(file));
            outcome(ReadVehicleDefinitionFile(file));
            return outcomes;
        }

        TempDir dir_;
    };

    // Modders' files at their worst: each is refused with a message, never
    // a crash, or read as far as the format allows.
    TEST_F(DefinitionFileTest, HostileFilesGiveMessagesAndNeverCrashTheReader)
    {
        const std::string object = R"("model": "m", "textures": "t", "drawDistance": 1)";
        // The cases expect that a depth of a million brackets neither stops the parser nor crashes
        // it. The first file then fails only when a field is looked up on the top-level array, and
        // the second when id turns out to be an array. 10 << 20 gives a 10,485,760-character model
        // name, which is read fine. The flags list holds 200,001 entries.
        const struct
        {
            const char* what;
            std::string content;
            const char* objectOutcome;
        } cases[] = {
            {"a million nested arrays", std::string(1'000'000, '[') + std::string(1'000'000, ']'),
             "Got an exception: [json.exception.type_error.305] cannot use operator[] with a string argument with "
             "array"},
            {"a million nested arrays in a field", "{\"id\": " + std::string(1'000'000, '[') +
                                                       std::string(1'000'000, ']') + ", " + object + "}",
             "Got an exception: [json.exception.type_error.302] type must be number, but is array"},
            {"a 10 MB model name", "{\"id\": 1, \"model\": \"" + std::string(10 << 20, 'm') +
                                       "\", \"textures\": \"t\", \"drawDistance\": 1}",
             "ok"},
            {"a huge flags array", "{\"id\": 1, " + object + ", \"flags\": [" + [] {
                 std::string flags = "\"IS_ROAD\"";
                 for (int i = 0; i < 200'000; ++i)
                 {
                     flags += ", \"IS_TREE\"";
                 }
                 return flags;
             }() + "]}",
             "ok"},
            {"invalid UTF-8", "{\"id\": 1, \"model\": \"\xC3\x28\", \"textures\": \"t\", \"drawDistance\": 1}",
             "Got an exception: [json.exception.parse_error.101] parse error at line 1, column 22: syntax error while "
             "parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xC3\x28'"},
            {"binary bytes", std::string("\x00\x01\x02PK", 5), nullptr},
            {"an empty file", "", nullptr},
        };
        for (const auto& c : cases)
        {
            const std::vector<std::string> outcomes = ReadAsEveryKind(Write(c.content));
            ASSERT_EQ(outcomes.size(), 3u) << c.what;
            // nullptr marks files whose parse message holds a position and the bytes read, so only
            // its fixed start is compared.
            if (c.objectOutcome != nullptr)
            {
                EXPECT_EQ(outcomes[0], c.objectOutcome) << c.what;
            }
            else
            {
                EXPECT_TRUE(outcomes[0].starts_with("Got an exception: [json.exception.parse_error.101] ")) << c.what;
            }
            // Neither a ped nor a vehicle.
            EXPECT_NE(outcomes[1], "ok") << c.what;
            EXPECT_NE(outcomes[2], "ok") << c.what;
        }
    }

    TEST_F(DefinitionFileTest, AFileThatCannotBeOpenedIsAParseFailure)
    {
        const std::vector<std::string> outcomes = ReadAsEveryKind(dir_.Path() / "missing.json");
        for (const std::string& outcome : outcomes)
        {
            EXPECT_TRUE(outcome.starts_with("Got an exception: [json.exception.parse_error.101] ")) << outcome;
        }
    }
}
