/*
 * Runs ObjectModelsManager over a temporary folder of definition files, then registers whatever
 * loaded. A bad file adds two error lines and is skipped: a "Failed to load" line naming the file,
 * then a "Got an exception" line with the library's message. Good files become definitions, even
 * one without a .json extension. Registration passes each definition's game line to the game's
 * object-line loader, which is simulated here as a recorder.
 */
#include "Client/Private/Models/ObjectModelsManager.h"

#include "Client/Private/Models/DefinitionFolder.h"
#include "Host/Public/Memory.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
    namespace fs = std::filesystem;

    class ObjectModelsManagerTest : public ::testing::Test
    {
    protected:
        ObjectModelsManagerTest()
        {
            host::sim::MapGameMemory();
            Singleton<ObjectModelsManager>::Initialize();
        }
        ~ObjectModelsManagerTest() override
        {
            Singleton<ObjectModelsManager>::Terminate();
        }

        void Write(const std::string& name, const std::string& content)
        {
            // Opens in binary mode so the content reaches the file byte for byte.
            std::ofstream(dir_.Path() / name, std::ios::binary) << content;
        }

        std::vector<std::string> Errors() const
        {
            std::vector<std::string> errors;
            for (const CapturedLine& line : log_.Lines())
            {
                if (line.level == LogLevel::Error)
                {
                    errors.push_back(line.message);
                }
            }
            return errors;
        }

        LogCapture log_;
        TempDir dir_;
    };

    TEST_F(ObjectModelsManagerTest, GoodFilesAreRegisteredAsLinesAndBadOnesAreLoggedAndSkipped)
    {
        Write("a.json", R"({"id": 700, "model": "m", "textures": "t", "drawDistance": 300, "flags": ["IS_ROAD", "0x100"]})");
        // b fails on a string draw distance, c on text after the object, and d on the comment,
        // which the parser does not accept. e has no extension and a fractional id, yet it loads.
        Write("b.json", R"({"id": 701, "model": "m2", "textures": "t", "drawDistance": "300"})");
        Write("c.json", R"({"id": 702, "model": "m3", "textures": "t", "drawDistance": 50.5} trailing)");
        Write("d.json", R"({"id": 703, /* no comments */ "model": "m4", "textures": "t", "drawDistance": 1})");
        Write("e", R"({"id": 704.9, "model": "m5", "textures": "t5", "drawDistance": 2, "flags": "DRAW_LAST"})");

        ObjectModelsManager& manager = Singleton<ObjectModelsManager>::Get();
        manager.LoadDirectory(dir_.Path());
        ASSERT_EQ(manager.Definitions().size(), 2u);

        const std::vector<std::string> errors = Errors();
        // Three failing files give two lines each. They appear in file-name order b, c, d, so
        // index 3 is c's exception and index 5 is d's.
        ASSERT_EQ(errors.size(), 6u);
        const std::string b = DefinitionPathText(dir_.Path() / "b.json");
        EXPECT_EQ(errors[0], "Failed to load custom obj model definition from \"" + b + "\"");
        EXPECT_EQ(errors[1], "Got an exception: [json.exception.type_error.302] type must be number, but is string");
        EXPECT_EQ(errors[3].rfind("Got an exception: [json.exception.parse_error.101] parse error at line 1", 0), 0u)
            << errors[3];
        EXPECT_EQ(errors[5].rfind("Got an exception: [json.exception.parse_error.101]", 0), 0u) << errors[5];
        const std::vector<std::string> messages = log_.Messages();
        EXPECT_EQ(messages.back(), "Loaded 2 custom object models");

        std::vector<std::string> lines;
        // Records each line passed to the game's loader instead of parsing it, returning 0 for
        // every line.
        host::sim::DefineFunction(game::functions::kLoadObjectLine, [&](GameAddress line) -> std::int32_t {
            lines.push_back(host::memory::ReadText(line));
            return 0;
        });
        manager.RegisterModels();
        // Lines come in the order a then e. e's id 704.9 becomes 704, and DRAW_LAST gives the mask
        // 4.
        EXPECT_EQ(lines, (std::vector<std::string>{"700 m t 300.000000 257", "704 m5 t5 2.000000 4"}));
        // The heading is the last message, so registering a model logs nothing of its own.
        EXPECT_EQ(log_.Messages().back(), "Registering object models");
    }
}
