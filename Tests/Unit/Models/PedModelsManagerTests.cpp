/*
 * Runs PedModelsManager over a temporary folder, then registers the loaded peds against a
 * simulated game. Loading logs two error lines for each failing file and skips it, then ends with
 * a count. Registration first grows the game's full ped store. Then, for each definition, it calls
 * the game's add function and fills the returned ped model info. It sets the texture dictionary,
 * sets the anim file through the info's method table, sets the shared collision model, looks up
 * the stat and race types by name, and writes the mapped fields directly into the info.
 */
#include "Client/Private/Models/PedModelsManager.h"

#include "Client/Private/Models/DefinitionFolder.h"
#include "Client/Private/Patches/StoresPatcher.h"
#include "Shared/Public/ModelKey.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "SimulatedModelsGame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
    using namespace game;

    // OLDMAN maps to anim group 120, "ALL" to 4095, and the gang voices FAM2 and FAM5 to 13 and
    // 16.
    constexpr const char* kRosenberg = R"({
        "id": 290, "name": "Rosenberg", "displayName": "Ken Rosenberg", "model": "Rose", "textures": "rosetx",
        "type": "CIVMALE", "statName": "STAT_COWARD_MALE", "animGroup": "OLDMAN", "canDriveCars": "ALL",
        "flags": ["BUYS_DRUGS"], "animFile": "ped", "radioStations": ["COUNTRY", "OFF"],
        "voiceType": "GANG", "voiceMin": "FAM2", "voiceMax": "FAM5"})";

    class PedModelsManagerTest : public ::testing::Test
    {
    protected:
        PedModelsManagerTest()
        {
            // Game memory is mapped first, because the manager and the simulated store live there.
            host::sim::MapGameMemory();
            Singleton<PedModelsManager>::Initialize();
        }
        ~PedModelsManagerTest() override
        {
            Singleton<PedModelsManager>::Terminate();
        }

        void Write(const std::string& name, const std::string& content)
        {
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

    TEST_F(PedModelsManagerTest, FailuresAreLoggedWithTheirKindAndTheFileIsSkipped)
    {
        Write("a.json", kRosenberg);
        // A whole-valued float id fails in the ped reader and is logged with "Parsing error:".
        // c.json's bad JSON is logged with "Got an exception:", so the prefix tells a field
        // failure from a parse failure.
        Write("b.json", R"({"id": 291.0})");
        Write("c.json", "not json");
        PedModelsManager& manager = Singleton<PedModelsManager>::Get();
        manager.LoadDirectory(dir_.Path());
        EXPECT_EQ(manager.Definitions().size(), 1u);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 4u);
        EXPECT_EQ(errors[0], "Failed to load custom ped model definition from \"" +
                                 DefinitionPathText(dir_.Path() / "b.json") + "\"");
        EXPECT_EQ(errors[1], "Parsing error: Field .id must be an integer, but is 'number'");
        EXPECT_EQ(errors[2], "Failed to load custom ped model definition from \"" +
                                 DefinitionPathText(dir_.Path() / "c.json") + "\"");
        EXPECT_EQ(errors[3].rfind("Got an exception: [json.exception.parse_error.101]", 0), 0u) << errors[3];
        EXPECT_EQ(log_.Messages().back(), "Loaded 1 custom ped models");
    }

    TEST_F(PedModelsManagerTest, RegistrationMakesRoomAndFillsThePedModelInfo)
    {
        Write("a.json", kRosenberg);
        PedModelsManager& manager = Singleton<PedModelsManager>::Get();
        manager.LoadDirectory(dir_.Path());

        // The game's ped store, full, under the client's stores.
        SimulatedModelsGame::Get();
        // StoresPatcher is a singleton that may survive from an earlier test in the same program,
        // so it is initialized only when it is not yet.
        if (!Singleton<StoresPatcher>::IsInitialized())
        {
            Singleton<StoresPatcher>::Initialize();
        }
        const DynamicStore& peds = Singleton<StoresPatcher>::Get().Store("PedModelsStore");
        const std::uint32_t capacity = peds.Capacity();
        // Setting the buffer's first word to the capacity leaves no free slot, so registration has
        // to grow the store before the add call.
        host::memory::Write<std::uint32_t>(peds.Buffer(), capacity);

        // The game's side: a ped model info with a method table, and the calls made on it.
        const GameAddress info = host::memory::Allocate(0x44, host::memory::kReadWrite);
        const GameAddress table = host::memory::Allocate(16 * 4, host::memory::kReadWrite);
        const GameAddress setAnimFile = host::memory::Allocate(16, host::memory::kReadWrite);
        host::memory::Write<GameAddress>(info, table);
        // The anim-file setter is reached through slot 12 of the method table, at byte offset 48,
        // so it is placed there instead of at a fixed function address.
        host::memory::Write<GameAddress>(table + 12 * 4, setAnimFile);
        std::vector<std::string> calls;
        std::vector<std::uint32_t> capacityAtAdd;
        host::sim::DefineFunction(functions::kAddPedModel, [&](std::int32_t id) {
            calls.push_back("add " + std::to_string(id));
            capacityAtAdd.push_back(peds.Capacity());
            return info;
        });
        host::sim::DefineFunction(functions::kSetTexDictionary, [&](GameAddress self, GameAddress name) {
            calls.push_back((self == info ? "tex " : "tex elsewhere ") + host::memory::ReadText(name));
        });
        host::sim::DefineFunction<decltype(slots::kModelInfoSetAnimFile)::Sig>(
            setAnimFile, [&](GameAddress self, GameAddress name) {
                calls.push_back((self == info ? "anim " : "anim elsewhere ") + host::memory::ReadText(name));
            });
        // Records "col" only for the game's shared ped collision model passed as not owned. Any
        // other arguments record "col wrong".
        host::sim::DefineFunction(functions::kSetColModel, [&](GameAddress self, GameAddress model, bool owns) {
            calls.push_back(self == info && model == objects::kPedColModel && !owns ? "col" : "col wrong");
        });
        host::sim::DefineFunction(functions::kGetPedStatType, [&](GameAddress name) {
            calls.push_back("stat " + host::memory::ReadText(name));
            return 17;
        });
        // Race is looked up by the model name "Rose", not by the ped's name.
        host::sim::DefineFunction(functions::kGetRaceType, [&](GameAddress name) {
            calls.push_back("race " + host::memory::ReadText(name));
            return 2;
        });

        manager.RegisterModels();
        // The recorded calls follow registration's order: add, then textures, anim file,
        // collision, stat and race.
        EXPECT_EQ(calls, (std::vector<std::string>{"add 290", "tex rosetx", "anim ped", "col",
                                                   "stat STAT_COWARD_MALE", "race Rose"}));
        // The game's add function is called directly: the store made room first.
        EXPECT_EQ(capacityAtAdd, std::vector<std::uint32_t>{2 * capacity});
        // The model info's key is built from the model name in upper case, "ROSE".
        EXPECT_EQ(members::kModelInfoKey.Read(info), ModelKey("ROSE"));
        EXPECT_EQ(members::kPedModelType.Read(info), 4);
        EXPECT_EQ(members::kPedModelStatType.Read(info), 17);
        EXPECT_EQ(members::kPedModelAnimGroup.Read(info), 120);
        EXPECT_EQ(members::kPedModelCarsCanDrive.Read(info), 4095);
        EXPECT_EQ(members::kPedModelFlags.Read(info), 1);
        EXPECT_EQ(members::kPedModelRadio1.Read(info), 2);
        EXPECT_EQ(members::kPedModelRadio2.Read(info), 13);
        EXPECT_EQ(members::kPedModelRace.Read(info), 2);
        EXPECT_EQ(members::kPedModelVoiceType.Read(info), 3);
        EXPECT_EQ(members::kPedModelVoiceMin.Read(info), 13);
        EXPECT_EQ(members::kPedModelVoiceMax.Read(info), 16);
        // The current voice starts at voiceMin, 13.
        EXPECT_EQ(members::kPedModelVoiceCurrent.Read(info), 13);
        const std::vector<std::string> messages = log_.Messages();
        ASSERT_GE(messages.size(), 3u);
        // Registration logs its heading, then the resize from the old capacity to twice it, then
        // one more line.
        EXPECT_EQ(messages[messages.size() - 3], "Registering ped models");
        EXPECT_EQ(messages[messages.size() - 2],
                  "Resizing PedModelsStore to " + std::to_string(2 * capacity) + " elements (was " +
                      std::to_string(capacity) + ")");
    }
}
