/*
 * Checks that initializing the patches manager against the simulated game makes the stores patcher
 * take over the game's seven model stores, each with the capacity, array, object size,
 * constructor, calls and sites written down in kExpected. The test first resets the simulated game
 * and its fake stores and records where each listed call leads. It then terminates both singletons
 * and initializes the manager again, so the patcher works on that fresh state. Each store is
 * compared with its entry in turn, and every listed call is run to see that the model it adds
 * still lands in the right fake store.
 */
#include "Client/Private/Patches/PatchesManager.h"
#include "Client/Private/Patches/StoresPatcher.h"

#include "Unit/Models/SimulatedModelsGame.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/FakeModelStores.h"
#include "Shared/Public/MemoryPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace
{
    using AddModelSig = game::functions::AddModelSig;

    // The game's stores as its executable lays them out, written down here
    // apart from the client's table.
    struct ExpectedStore
    {
        // Must equal the store's Name(), and is the key for both Store() and FakeModelStores::Find
        // below.
        const char* name;
        std::uint32_t capacity;
        // Address of the game's own array, which the store must point at without owning it.
        GameAddress array;
        std::uint32_t objectSize;
        GameAddress constructor;
        // Call instructions whose target the patcher must change; each one is also run below.
        std::vector<GameAddress> calls;
        // Site addresses by offset.
        std::map<std::uint32_t, std::vector<GameAddress>> sites;
    };

    // Compared index by index with Stores(), so the entries must follow the patcher's order, which
    // here is by name. AtomicModelsStore alone has sites at three offsets (0, 4 and 28), 35 sites
    // in all.
    const std::vector<ExpectedStore> kExpected = {
        {"AtomicModelsStore", 14000, 0xAAE950, 32, 0x4C5540, {0x5B3D9A},
         {{0, {0x4C63E1, 0x4C63FE, 0x4C65DA, 0x4C6621, 0x4C6633, 0x4C6865, 0x4C689A, 0x4C68B5, 0x4C68E8, 0x4C68F9,
               0x4C6927, 0x4C6938, 0x4C6966, 0x4C6977, 0x4C69A5, 0x4C69B6, 0x4C69E4, 0x4C69F5, 0x4C6A23, 0x4C6A34}},
          {4, {0x4C63F2, 0x4C662D, 0x4C6822, 0x4C6829, 0x4C6877, 0x4C6881, 0x4C6890, 0x4C68A5, 0x4C68F3, 0x4C6932,
               0x4C6971, 0x4C69B0, 0x4C69EF, 0x4C6A2E}},
          {28, {0x4C68AC}}}},
        {"ClumpModelsStore", 92, 0xB1E958, 36, 0x4C56F0, {0x5B407E, 0x5B413B},
         {{0, {0x4C64C9, 0x4C64E0, 0x4C65FE, 0x4C6741, 0x4C6752, 0x4C684D}}, {4, {0x4C64D4, 0x4C674D}}}},
        {"DamageAtomicModelsStore", 70, 0xB1BF58, 36, 0x4C55A0, {0x5B3D8E},
         {{0, {0x4C640B, 0x4C6428, 0x4C65E0, 0x4C6651, 0x4C6662, 0x4C682F}}, {4, {0x4C6416, 0x4C665D}}}},
        {"PedModelsStore", 278, 0xB478F8, 68, 0x4C57A0, {0x5B74A7},
         {{0, {0x4C6518, 0x4C652F, 0x4C660A, 0x4C67A1, 0x4C67B3, 0x4C6859}}, {4, {0x4C6523, 0x4C67AD}}}},
        {"TimeModelsStore", 169, 0xB1C960, 36, 0x4C5640, {0x5B3F32},
         {{0, {0x4C6459, 0x4C6470, 0x4C65EC, 0x4C66B1, 0x4C66C2, 0x4C683B}}, {4, {0x4C6464, 0x4C66BD}}}},
        {"VehicleModelsStore", 212, 0xB1F650, 776, 0x4C75E0, {0x5B6FD1},
         {{0, {0x4C64ED, 0x4C6508, 0x4C6604, 0x4C6771, 0x4C6786, 0x4C6853}}, {4, {0x4C64F8, 0x4C6780}}}},
        {"WeaponModelsStore", 51, 0xB1E158, 40, 0x4C5760, {0x5B3FE6},
         {{0, {0x4C64A5, 0x4C64BC, 0x4C65F8, 0x4C6711, 0x4C6722, 0x4C6847}}, {4, {0x4C64B0, 0x4C671D}}}},
    };

    TEST(StoresPatcher, TakesOverTheSevenStoresOfTheGameWithEveryCallAndSite)
    {
        // The game's stores as at its start, whatever earlier tests did.
        SimulatedModelsGame::Get();
        // Installed before the targets are read, so that before holds the game's unpatched
        // targets.
        host::sim::FakeModelStores::Instance().Install();
        // What the listed calls reach before the stores are taken over.
        std::map<GameAddress, GameAddress> before;
        for (const ExpectedStore& expected : kExpected)
        {
            for (const GameAddress call : expected.calls)
            {
                // A call whose target cannot be read is recorded as 0.
                before[call] = patch::ReadCallTarget(call).value_or(0);
            }
        }
        // Dropping both singletons before initializing makes the patcher run anew rather than keep
        // a store list from an earlier test.
        Singleton<PatchesManager>::Terminate();
        Singleton<StoresPatcher>::Terminate();
        Singleton<PatchesManager>::Initialize();

        const auto& stores = Singleton<StoresPatcher>::Get().Stores();
        // A fatal check, so that stores[i] below stays in range.
        ASSERT_EQ(stores.size(), kExpected.size());
        for (std::size_t i = 0; i < kExpected.size(); ++i)
        {
            const ExpectedStore& expected = kExpected[i];
            const DynamicStore& store = *stores[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(store.Name(), expected.name);
            // Looking a store up by name must give the very object in the ordered list.
            EXPECT_EQ(&Singleton<StoresPatcher>::Get().Store(expected.name), &store);
            EXPECT_EQ(store.Capacity(), expected.capacity);
            EXPECT_EQ(store.Buffer(), expected.array);
            // The store wraps the game's array in place.
            EXPECT_FALSE(store.IsOwned());
            EXPECT_EQ(store.ObjectSize(), expected.objectSize);
            EXPECT_EQ(store.GetConstructor().address, expected.constructor);

            // Sites are flattened to (address, offset) pairs and both lists are sorted, so only
            // the set is checked, not the order Sites() yields; a duplicate site would still be
            // caught.
            std::vector<std::pair<GameAddress, std::uint32_t>> sites;
            for (const DynamicStore::Site& site : store.Sites())
            {
                sites.emplace_back(site.address, site.offset);
            }
            std::vector<std::pair<GameAddress, std::uint32_t>> expectedSites;
            for (const auto& [offset, addresses] : expected.sites)
            {
                for (const GameAddress address : addresses)
                {
                    expectedSites.emplace_back(address, offset);
                }
            }
            std::sort(sites.begin(), sites.end());
            std::sort(expectedSites.begin(), expectedSites.end());
            EXPECT_EQ(sites, expectedSites);

            // Each call now leads through the store, and still to the
            // game's add function: a model added there lies in the store.
            for (const GameAddress call : expected.calls)
            {
                const std::optional<GameAddress> target = patch::ReadCallTarget(call);
                ASSERT_TRUE(target.has_value()) << std::hex << call;
                // The target must differ from the unpatched one, which shows the call was
                // redirected.
                EXPECT_NE(*target, before[call]) << std::hex << call;
                // Runs the game's code at the call with the argument 19999. The model info it
                // returns must be held by the fake store of the same name, so the redirected call
                // still adds into that store.
                const GameAddress info = host::sim::RunCallSite(host::CallSite<AddModelSig>{call}, 19999);
                EXPECT_EQ(host::sim::FakeModelStores::Instance().Holding(info),
                          host::sim::FakeModelStores::Find(expected.name))
                    << std::hex << call;
            }
        }
        // A name outside the seven makes Store throw rather than return a fallback store.
        EXPECT_THROW(Singleton<StoresPatcher>::Get().Store("BuildingModelsStore"), std::out_of_range);
        // Where the game's code holds the model table's bounds.
        EXPECT_EQ(game::operands::kModelInfoPointersBegin, 0x5B929Au);
        EXPECT_EQ(game::operands::kModelInfoPointersEnd, 0x5B92B0u);
    }
}
