/*
 * Checks what VehicleModelsManager changes in the simulated game once definitions are loaded from
 * JSON files: the sound-settings lookup, the upgrade list, the colour sets and the siren answer
 * for custom model ids. Load writes each definition to its own numbered file in a temporary
 * directory and passes the file to LoadFile. The tests on upgrades and colours call RegisterModels
 * before running the game's own loaders for them. Results are read back through the game's model
 * info pointers and member descriptors.
 */
#include "Client/Private/Models/VehicleModelsManager.h"

#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Support/LogCapture.h"
#include "Support/TempDir.h"
#include "Unit/Models/SimulatedModelsGame.h"
#include "Unit/Models/VehicleFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    class VehicleModelsManagerTest : public ::testing::Test
    {
    protected:
        VehicleModelsManagerTest()
        {
            SimulatedModelsGame::Get();
            Singleton<VehicleModelsManager>::Initialize();
        }
        ~VehicleModelsManagerTest() override
        {
            Singleton<VehicleModelsManager>::Terminate();
        }

        VehicleModelsManager& Manager()
        {
            return Singleton<VehicleModelsManager>::Get();
        }

        void Load(const json& definition)
        {
            // Numbering the files stops one Load from overwriting an earlier file, and the
            // temporary ofstream is closed at the end of the statement, before LoadFile reads the
            // file.
            const auto file = dir_.Path() / (std::to_string(files_++) + ".json");
            std::ofstream(file) << definition.dump();
            Manager().LoadFile(file);
        }

        // Reads every upgrade slot of the model's info in slot order.
        std::vector<std::int16_t> Upgrades(std::int32_t id) const
        {
            const GameAddress info = game::data::kModelInfoPointers.Read(static_cast<std::uint32_t>(id));
            std::vector<std::int16_t> upgrades;
            for (std::uint32_t slot = 0; slot < game::members::kVehicleModelUpgradeSlots; ++slot)
            {
                upgrades.push_back(game::members::kVehicleModelUpgrades.At(slot).Read(info));
            }
            return upgrades;
        }

        LogCapture log_;
        TempDir dir_;
        int files_ = 0;
    };

    TEST_F(VehicleModelsManagerTest, SoundSettingsComeFromTheDefinitionOrTheGamesTable)
    {
        json boat = Boat(15020, "vlm_boat_a");
        Load(boat);
        const VehicleModelDefinition* definition = Manager().Find(15020);
        ASSERT_NE(definition, nullptr);

        // The game record's bytes are 0xA0, 0xA1 and so on, so any mix-up with the custom block
        // shows. The record is written at index 411 - 400 = 11, and the lookup for model 411 below
        // finds it there.
        game::VehicleSoundSettings record{};
        for (std::uint8_t i = 0; i < sizeof(record.bytes); ++i)
        {
            record.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
        game::data::kVehicleSoundSettings.Write(411 - 400, record);

        // Through the game's own function, which now begins with a jump.
        EXPECT_EQ(host::memory::Read<std::uint8_t>(game::functions::kGetSoundSettings.address), 0xE9);
        // The call returns its 36-byte destination: a custom id gets its definition's block, and a
        // game id gets a copy of the game's record.
        const GameAddress destination = host::memory::Allocate(36, host::memory::kReadWrite);
        EXPECT_EQ(game::functions::kGetSoundSettings.Call(destination, 15020), destination);
        EXPECT_EQ(host::memory::Read<VehicleSoundBlock>(destination), definition->sound);
        EXPECT_EQ(game::functions::kGetSoundSettings.Call(destination, 411), destination);
        const auto copied = host::memory::Read<game::VehicleSoundSettings>(destination);
        EXPECT_EQ(std::vector<std::uint8_t>(copied.bytes, copied.bytes + 36),
                  std::vector<std::uint8_t>(record.bytes, record.bytes + 36));
        host::memory::Free(destination);
    }

    TEST_F(VehicleModelsManagerTest, ComponentsKeepTheirPlacesAndStopAtTheGamesList)
    {
        json boat = Boat(15021, "vlm_boat_b");
        // An unknown name keeps its place; 20 names with the two always added
        // are more than the game's 18.
        boat["modifications"] = {"nto_b_tw", "no_such_part", "wheel_or1"};
        for (int i = 0; i < 17; ++i)
        {
            boat["modifications"].push_back("wheel_or1");
        }
        Load(boat);
        Manager().RegisterModels();
        game::functions::kLoadCarUpgrades.Call();

        // nto_b_tw gives 1010 and the unknown name gives -1 in its own slot. The first sixteen
        // wheel_or1 entries give 1025 in the remaining slots. The last two wheel_or1 entries and
        // both added names fall past the eighteenth slot.
        std::vector<std::int16_t> expected(18, 1025);
        expected[0] = 1010;
        expected[1] = -1;
        EXPECT_EQ(Upgrades(15021), expected);
    }

    TEST_F(VehicleModelsManagerTest, ColourSetsAndSirenOfACustomVehicle)
    {
        json boat = Boat(15022, "vlm_boat_c");
        boat["colors"] = {{"quartets", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}}};
        boat["features"] = {"neon", "siren"};
        Load(boat);
        Manager().RegisterModels();
        game::functions::kLoadCarColours.Call();

        const GameAddress info = game::data::kModelInfoPointers.Read(15022);
        // Colour c of set s equals s * 4 + c + 1; for example, colour 2 of set 1 reads 7.
        ASSERT_EQ(game::members::kVehicleModelColourSetCount.Read(info), 3);
        for (std::uint32_t set = 0; set < 3; ++set)
        {
            for (std::uint32_t colour = 0; colour < 4; ++colour)
            {
                EXPECT_EQ(game::members::kVehicleModelColours[colour].At(set).Read(info), set * 4 + colour + 1);
            }
        }

        // A 0x40-byte block with only the model index written is passed to the game's siren check
        // as the vehicle and is freed after the call.
        const auto siren = [](std::int16_t model) {
            const GameAddress vehicle = host::memory::Allocate(0x40, host::memory::kReadWrite);
            game::members::kEntityModelIndex.Write(vehicle, model);
            const bool answer = game::functions::kVehicleHasSiren.Call(vehicle);
            host::memory::Free(vehicle);
            return answer;
        };
        EXPECT_TRUE(siren(15022));
        // The game answers for its own.
        EXPECT_TRUE(siren(596));
        EXPECT_FALSE(siren(411));
        // A custom vehicle without the feature has none.
        json quiet = Boat(15023, "vlm_boat_d");
        Load(quiet);
        EXPECT_FALSE(siren(15023));
    }
}
