// The simulated game reading its handling file through the patched reader:
// the section stubs allocate the game's entries, the end of the file brings
// in the custom vehicles, and vehicle lines find their entries by name.
#include "Client/Private/Models/MyHandlingDataManager.h"
#include "Client/Private/Models/VehicleModelsManager.h"
#include "Client/Private/Patches/HandlingPatcher.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/FakeHandling.h"
#include "Shared/Public/GameText.h"
#include "Support/ChildProcess.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Unit/Models/SimulatedModelsGame.h"
#include "Unit/Models/VehicleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;
    using host::sim::FakeHandling;
    using RecordKind = MyHandlingDataManager::RecordKind;

    // Starts from the Boat fixture for the given id and name, then sets name, driveType and mass.
    // Load later names its file after this name field.
    json Vehicle(int id, const std::string& name, const std::string& driveType, float mass)
    {
        json vehicle = Boat(id, name);
        vehicle["name"] = name;
        vehicle["handling"]["transmission"]["driveType"] = driveType;
        vehicle["handling"]["mass"] = mass;
        return vehicle;
    }

    // The game's file, in its order; then the custom vehicles.
    const std::vector<std::string> kGameEntries = {"LANDSTAL", "INFERNUS", "COPCARLA", "PCJ600",
                                                   "DODO",     "SPEEDER",  "RCBANDIT"};

    class HandlingReaderTest : public ::testing::Test
    {
    protected:
        // Both custom vehicles are loaded before ApplyPatches, so the table knows them before any
        // test reads the handling file.
        HandlingReaderTest()
        {
            SimulatedModelsGame::Get();
            FakeHandling::Instance().LayOutCode();
            Singleton<MyHandlingDataManager>::Initialize();
            Singleton<VehicleModelsManager>::Initialize();
            Singleton<HandlingPatcher>::Initialize();
            // A vehicle of its own, and one that takes over a game entry.
            Load(Vehicle(15000, "bullet2", "front", 1250));
            // Written in lower case, this definition becomes the game's COPCARLA entry, id 2, and
            // carries mass 2000.
            Load(Vehicle(15001, "copcarla", "full", 2000));
            // Patching comes last, once the table, the models manager and both vehicles are in
            // place.
            Singleton<HandlingPatcher>::Get().ApplyPatches();
        }
        // Terminates in the reverse order of initialization.
        ~HandlingReaderTest() override
        {
            Singleton<HandlingPatcher>::Terminate();
            Singleton<VehicleModelsManager>::Terminate();
            Singleton<MyHandlingDataManager>::Terminate();
        }

        // Writes the definition as JSON to a file in the temp directory, named after its name
        // field, and passes that path to the models manager. The ofstream temporary is destroyed,
        // and so flushed and closed, at the end of its statement, before LoadFile opens the file.
        void Load(const json& definition)
        {
            const auto file = dir_.Path() / (definition["name"].get<std::string>() + ".json");
            std::ofstream(file) << definition.dump();
            Singleton<VehicleModelsManager>::Get().LoadFile(file);
        }

        MyHandlingDataManager& Table()
        {
            return Singleton<MyHandlingDataManager>::Get();
        }

        // An entry that FakeHandling has no conversion for reads as a default-constructed
        // Conversion rather than failing the test.
        FakeHandling::Conversion ConversionOf(std::uint16_t id)
        {
            return FakeHandling::Instance().ConversionOf(Table().Entry(id)).value_or(FakeHandling::Conversion{});
        }

        LogCapture log_;
        TempDir dir_;
    };

    TEST_F(HandlingReaderTest, GameEntriesComeInFileOrderAndCustomOnesBehindThem)
    {
        FakeHandling& game = FakeHandling::Instance();
        EXPECT_EQ(game.ReadHandlingFile(), 10u);

        for (std::size_t id = 0; id < kGameEntries.size(); ++id)
        {
            // Ids follow the file's order, from LANDSTAL at 0 to RCBANDIT at 6.
            EXPECT_EQ(game.FindHandlingId(kGameEntries[id]), static_cast<std::int32_t>(id)) << kGameEntries[id];
        }
        // bullet2 takes the first id after the game's seven, 7, and is found under its upper-case
        // name.
        EXPECT_EQ(game.FindHandlingId("BULLET2"), 7);
        // Eight entries are in use: the seven game entries plus BULLET2, while COPCARLA reuses id
        // 2.
        EXPECT_EQ(Table().EntriesInUse(), 8u);

        // The file's entries are marked and converted once, at its end; the
        // custom ones (COPCARLA taken over) once, when registered.
        for (std::uint16_t id = 0; id < 8; ++id)
        {
            // Ids 2 (COPCARLA) and 7 (BULLET2) are the custom entries, so the file does not mark
            // them loaded.
            const bool custom = id == 2 || id == 7;
            EXPECT_EQ(Table().IsLoaded(id), !custom) << id;
            EXPECT_EQ(ConversionOf(id).count, 1) << id;
            // Only id 6, RCBANDIT, converts as the rc bandit, and only id 3, PCJ600, converts as a
            // bike.
            EXPECT_EQ(ConversionOf(id).rcBandit, id == 6) << id;
            EXPECT_EQ(ConversionOf(id).bike, id == 3) << id;
        }
        // Entry 1, INFERNUS, holds the values read from the game file. Entry 2 holds the custom
        // definition's mass of 2000.
        EXPECT_FLOAT_EQ(game::members::kHandlingMass.Read(Table().Entry(1)), 1400.0f);
        EXPECT_FLOAT_EQ(game::members::kHandlingEngineAcceleration.Read(Table().Entry(1)), 12.0f);
        EXPECT_FLOAT_EQ(game::members::kHandlingMass.Read(Table().Entry(2)), 2000.0f);

        // The bike, flying and boat lines made their records, headed by the id.
        const GameAddress bike = host::memory::Read<GameAddress>(Table().Entry(3) + 244);
        // Offset 244 of PCJ600's entry holds its bike record's address, which must be the table's
        // bike record for id 3.
        ASSERT_EQ(bike, Table().Record(RecordKind::Bike, 3));
        EXPECT_EQ(host::memory::Read<std::uint32_t>(bike), 3u);
        // Flying and boat records are reached through the game's getters on the manager, not
        // through a field of the entry.
        const GameAddress flying = game::functions::kFlyingHandlingRecord.Call(game.Manager(), 4);
        EXPECT_EQ(flying, Table().Record(RecordKind::Flying, 4));
        EXPECT_EQ(host::memory::Read<std::uint32_t>(flying), 4u);
        const GameAddress boat = game::functions::kBoatHandlingRecord.Call(game.Manager(), 5);
        EXPECT_EQ(boat, Table().Record(RecordKind::Boat, 5));
        EXPECT_EQ(host::memory::Read<std::uint32_t>(boat), 5u);

        struct Drive
        {
            std::uint32_t id;
            bool front;
            bool rear;
        };
        // COPCARLA (custom "full") drives both axles and bullet2 (custom "front") only the front.
        // LANDSTAL and INFERNUS drive both, and PCJ600 only the rear.
        for (const Drive& d : {Drive{0, true, true}, Drive{1, true, true}, Drive{2, true, true}, Drive{3, false, true},
                               Drive{7, true, false}})
        {
            EXPECT_EQ(game.FrontWheelsDrive(d.id), d.front) << d.id;
            EXPECT_EQ(game.RearWheelsDrive(d.id), d.rear) << d.id;
        }
    }

    // A line read after the file names INFERNUS as its handling, so it must get id 1. The custom
    // models, registered afterwards, must get 7 and 2.
    TEST_F(HandlingReaderTest, VehicleLinesFindTheirEntriesByName)
    {
        FakeHandling::Instance().ReadHandlingFile();
        const GameText line("15010 infernus2 infernus car INFERNUS INFERNUS null normal 10 0 0 -1 0.7 0.7 -1");
        game::functions::kLoadVehicleLine.Call(line.Address());
        Singleton<VehicleModelsManager>::Get().RegisterModels();

        // Follows the model info pointer for a model id and reads its handling id field.
        const auto handlingOf = [](std::uint32_t model) {
            return game::members::kVehicleModelHandlingId.Read(game::data::kModelInfoPointers.Read(model));
        };
        EXPECT_EQ(handlingOf(15010), 1);
        EXPECT_EQ(handlingOf(15000), 7);
        EXPECT_EQ(handlingOf(15001), 2);
    }

    // Runs in a child process because an unknown handling name ends the process, here with exit
    // code 1.
    TEST_F(HandlingReaderTest, AVehicleLineWithAnUnknownHandlingNameEndsTheGame)
    {
        const ChildResult result = RunInChild([] {
            FakeHandling::Instance().ReadHandlingFile();
            const GameText line("15011 ghost ghost car NOSUCHCAR NOSUCHCAR null normal 10 0 0 -1 0.7 0.7 -1");
            game::functions::kLoadVehicleLine.Call(line.Address());
        });
        EXPECT_EQ(result.exitCode, 1);
        const std::vector<json> logs = result.Records("log");
        // Looks for the error record with exactly this text among all log records.
        const auto missing = std::find_if(logs.begin(), logs.end(), [](const json& record) {
            return record["text"] == "Handling entry for name \"NOSUCHCAR\" doesn't exist";
        });
        ASSERT_NE(missing, logs.end());
        EXPECT_EQ((*missing)["level"], "Error");
        EXPECT_TRUE(result.HasLog("Manual crash. Reason: Unexisting handling entry"));
        // Exactly one message box must be shown, ending with the same reason as the manual-crash
        // log.
        const std::vector<json> boxes = result.Records("msgbox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"], "Ваша игра крашнулась!\nПричина: Unexisting handling entry");
    }
}
