// The game's model stores under the client: a store the game fills past its
// capacity moves, with the game's code and model table following it.
#include "Shared/Public/ModelKey.h"
#include "Support/SimRun.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using nlohmann::json;

    json Step(const std::string& kind, json value)
    {
        return {{kind, std::move(value)}};
    }

    json ModelInfo(const SimRun& run, int id)
    {
        for (const json& record : run.Records("model_info"))
        {
            if (record["id"] == id)
            {
                return record;
            }
        }
        return nullptr;
    }

    // The bytes of a 32-bit value as a memory record writes them.
    std::string Hex32(std::uint32_t value)
    {
        return fmt::format("{:02x}{:02x}{:02x}{:02x}", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                           value >> 24);
    }

    TEST(ModelStores, FullStoresMoveWithTheGameCodeAndModelTableFollowingThem)
    {
        // The atomic store holds the game's four and the two example objects;
        // 14000 more fill it past its 14000. The weapon store's 51 grow twice.
        const SimRun run(json{{"steps",
                               {Step("frames", 1), Step("add_models", {{"store", "AtomicModelsStore"}, {"count", 14000}}),
                                Step("add_models", {{"store", "WeaponModelsStore"}, {"count", 150}}),
                                Step("read_memory", {{"address", 0x4C6621}, {"length", 4}}),
                                Step("read_memory", {{"address", 0x4C68AC}, {"length", 4}}),
                                Step("model_info", 15001), Step("model_info", 15002), Step("model_info", 15100),
                                Step("model_info", 15000)}}});
        ASSERT_EQ(run.ExitCode(), 0);

        const std::vector<json> moves = run.Records("store_resized");
        ASSERT_EQ(moves.size(), 3u);
        EXPECT_EQ(moves[0]["name"], "AtomicModelsStore");
        EXPECT_EQ(moves[0]["old_capacity"], 14000);
        EXPECT_EQ(moves[0]["new_capacity"], 28000);
        EXPECT_EQ(moves[0]["old_buffer"], 0xAAE950);
        EXPECT_EQ(moves[0]["destroyed"], 0);
        EXPECT_TRUE(run.HasLog("Resizing AtomicModelsStore to 28000 elements (was 14000)"));

        // The weapon store moves from the game's array, then from its own,
        // whose 102 objects are destroyed.
        EXPECT_EQ(moves[1]["name"], "WeaponModelsStore");
        EXPECT_EQ(moves[1]["old_capacity"], 51);
        EXPECT_EQ(moves[1]["new_capacity"], 102);
        EXPECT_EQ(moves[1]["destroyed"], 0);
        EXPECT_EQ(moves[2]["old_buffer"], moves[1]["new_buffer"]);
        EXPECT_EQ(moves[2]["new_capacity"], 204);
        EXPECT_EQ(moves[2]["destroyed"], 102);

        const std::uint32_t atomic = moves[0]["new_buffer"];
        const std::vector<json> memory = run.Records("memory");
        ASSERT_EQ(memory.size(), 2u);
        EXPECT_EQ(memory[0]["bytes"], Hex32(atomic));
        EXPECT_EQ(memory[1]["bytes"], Hex32(atomic + 28));

        // Models made before the move are found in the moved store.
        for (const int id : {15001, 15002})
        {
            const json object = ModelInfo(run, id);
            EXPECT_EQ(object["exists"], true) << id;
            EXPECT_EQ(object["store"], "AtomicModelsStore") << id;
            EXPECT_EQ(object["textures"], "vlm_park") << id;
        }
        EXPECT_EQ(ModelInfo(run, 15001)["name"], "vlm_bench");

        // The example's custom ped and vehicle are where their stores are.
        const json ped = ModelInfo(run, 15100);
        EXPECT_EQ(ped["store"], "PedModelsStore");
        EXPECT_EQ(ped["key"], ModelKey("VLM_COURIER"));
        EXPECT_EQ(ped["anim_file"], "null");
        EXPECT_EQ(ModelInfo(run, 15000)["store"], "VehicleModelsStore");

        const std::vector<json> added = run.Records("models_added");
        ASSERT_EQ(added.size(), 2u);
        EXPECT_EQ(added[0]["count"], 14000);
    }
}
