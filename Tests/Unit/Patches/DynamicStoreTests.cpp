/*
 * Checks DynamicStore, which keeps a game array of fixed-size objects, headed by a count, and lets
 * it grow. Once HookCall has redirected a relative call of the game's add function, each call
 * checks whether the counted objects fill the capacity. If they do, the store moves them to a
 * buffer twice the size, constructs the new slots on zeroed memory, rewrites each code site and
 * rebases model-table pointers into the old array, and only then calls the game's function. The
 * old buffer is destroyed and freed when the store allocated it, but not when it is the game's
 * own. The fixture builds each piece at its own addresses and records every constructor,
 * destructor and add call.
 */
#include "Client/Private/Patches/DynamicStore.h"

#include "Host/Public/CallSite.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/World/AddressSpace.h"
#include "Host/Sim/World/CallSites.h"
#include "Shared/Public/MemoryPatch.h"
#include "Support/LogCapture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    namespace memory = host::memory;
    using AddModelSig = game::functions::AddModelSig;
    using ConstructorSig = game::functions::ModelInfoConstructorSig;
    using DestructorSig = decltype(game::slots::kModelInfoDestructor)::Sig;

    // Bytes per object; each array puts a 4-byte count before its objects, so object i starts at 4
    // + i * 32.
    constexpr std::uint32_t kObjectSize = 32;
    // Slots of the method table; only the first slot, the destructor, is filled.
    constexpr std::uint32_t kMethodSlots = 16;
    // Where the stand-in of the game's add function is called from, in the
    // test's code page, and where the three sites' operands lie.
    constexpr std::uint32_t kCallOffset = 0x40;
    constexpr std::uint32_t kSiteOffsets[] = {0x01, 0x11, 0x21};
    // Site i holds the array address plus its offset: the count at 0, the first object at 4 and a
    // point 28 bytes in. A move must keep each offset.
    constexpr std::uint32_t kSiteValueOffsets[] = {0, 4, 28};

    // Registers a callable under Sig's signature and returns the game address through which the
    // game's code can call it.
    template <typename Sig>
    GameAddress Place(std::function<typename Sig::Function> function)
    {
        return host::code::detail::Register(host::SignatureId<Sig>(), std::move(function));
    }

    GameAddress Allocate(std::size_t size)
    {
        const GameAddress address = memory::Allocate(size, memory::kReadWrite);
        EXPECT_NE(address, 0u);
        return address;
    }

    // The game around one store, at addresses of its own: the store's array,
    // a code page holding its address at three sites and a call of the
    // game's add function, the model table's bounds in the game's code
    // pointing at a small table, and a constructor and destructor that note
    // what they are called on.
    class DynamicStoreTest : public ::testing::Test
    {
    protected:
        DynamicStoreTest()
        {
            host::sim::MapGameMemory();
            // MakeTable rewrites these bounds in the game's code, so the constructor saves them
            // and the destructor writes them back.
            savedBegin_ = memory::Read<GameAddress>(game::operands::kModelInfoPointersBegin);
            savedEnd_ = memory::Read<GameAddress>(game::operands::kModelInfoPointersEnd);

            methods_ = Allocate(kMethodSlots * sizeof(GameAddress));
            // The destructor records each object and its flags argument, and returns the object.
            memory::Write(methods_, Place<DestructorSig>([this](GameAddress object, std::uint32_t flags) {
                              destroyed_.push_back(object);
                              flags_.push_back(flags);
                              return object;
                          }));
            // The constructor notes whether it was handed all-zero memory, then writes the method
            // table pointer into the object's first word, as the original objects hold it.
            constructor_ = Place<ConstructorSig>([this](GameAddress object) {
                std::vector<std::uint8_t> bytes(kObjectSize);
                memory::ReadBytes(object, bytes.data(), bytes.size());
                constructedZeroed_ = constructedZeroed_ &&
                                     std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
                constructed_.push_back(object);
                memory::Write(object, methods_);
                return object;
            });
            // The add function records the id and the store's capacity at the moment it runs,
            // which shows whether the move came first. Its result, 0xC0DE0000 + id, lets tests
            // check that the value is passed back through the hook.
            gameAdd_ = Place<AddModelSig>([this](std::int32_t id) {
                added_.push_back(id);
                capacityAtAdd_.push_back(store_ ? store_->Capacity() : 0);
                return 0xC0DE0000u + static_cast<GameAddress>(id);
            });

            // A page of NOPs with one relative call at kCallOffset, made execute-read so that
            // every site write must lift the protection and restore it.
            code_ = Allocate(memory::kPageSize);
            std::vector<std::uint8_t> nops(memory::kPageSize, host::opcodes::kNop);
            memory::WriteBytes(code_, nops.data(), nops.size());
            host::sim::WriteRelativeCall(code_ + kCallOffset, gameAdd_);
            memory::Protect(code_, memory::kPageSize, memory::kExecuteRead);
        }

        ~DynamicStoreTest() override
        {
            host::sim::WriteCode(game::operands::kModelInfoPointersBegin, AsBytes(savedBegin_));
            host::sim::WriteCode(game::operands::kModelInfoPointersEnd, AsBytes(savedEnd_));
        }

        static std::vector<std::uint8_t> AsBytes(GameAddress value)
        {
            std::vector<std::uint8_t> bytes(sizeof value);
            std::memcpy(bytes.data(), &value, sizeof value);
            return bytes;
        }

        // A store like the game's: `capacity` objects, `count` of them
        // counted, object i filled with bytes that tell it from the others.
        DynamicStore& MakeStore(const std::string& name, std::uint32_t capacity, std::uint32_t count)
        {
            // Space for the 4-byte count plus capacity objects of 32 bytes each.
            const GameAddress array = Allocate(4 + std::size_t{capacity} * kObjectSize);
            memory::Write(array, count);
            for (std::uint32_t i = 0; i < capacity; ++i)
            {
                // Word 0 is the method table pointer, and the other words mix in i so each object
                // differs; object 3, for example, holds 3, ~3, 21 and 0x5A5A0003.
                const std::uint32_t fill[kObjectSize / 4] = {methods_, i, ~i, i * 7, 0x5A5A0000 | i, i, i, i};
                memory::WriteBytes(array + 4 + i * kObjectSize, fill, sizeof fill);
            }
            store_ = std::make_unique<DynamicStore>(name, capacity, array, kObjectSize,
                                                    DynamicStore::Constructor{constructor_});
            // Each site is given the array address plus its offset in the code page, and AddSite
            // is told the same offset.
            for (std::size_t i = 0; i < std::size(kSiteOffsets); ++i)
            {
                host::sim::WriteCode(code_ + kSiteOffsets[i], AsBytes(array + kSiteValueOffsets[i]));
                store_->AddSite(code_ + kSiteOffsets[i], kSiteValueOffsets[i]);
            }
            return *store_;
        }

        // The model table the game's code bounds: `entries`, with one entry
        // on each side outside the bounds holding `outside`.
        GameAddress MakeTable(const std::vector<GameAddress>& entries, GameAddress outside)
        {
            // The layout is [outside, entries..., outside]. The game's bounds point at the first
            // entry and one past the last, so the two guard entries check that nothing outside the
            // bounds is rewritten.
            const GameAddress block = Allocate((entries.size() + 2) * sizeof(GameAddress));
            memory::Write(block, outside);
            memory::WriteBytes(block + 4, entries.data(), entries.size() * sizeof(GameAddress));
            memory::Write(block + 4 + static_cast<GameAddress>(entries.size() * sizeof(GameAddress)), outside);
            host::sim::WriteCode(game::operands::kModelInfoPointersBegin, AsBytes(block + 4));
            host::sim::WriteCode(game::operands::kModelInfoPointersEnd,
                                 AsBytes(block + 4 + static_cast<GameAddress>(entries.size() * sizeof(GameAddress))));
            return block;
        }

        std::vector<GameAddress> ReadTable(GameAddress block, std::size_t entries) const
        {
            // Includes both guards, so index 1 is the first entry inside the bounds.
            std::vector<GameAddress> table(entries + 2);
            memory::ReadBytes(block, table.data(), table.size() * sizeof(GameAddress));
            return table;
        }

        std::vector<std::uint8_t> Objects(GameAddress buffer, std::uint32_t count) const
        {
            std::vector<std::uint8_t> bytes(std::size_t{count} * kObjectSize);
            // Skips the 4-byte count.
            memory::ReadBytes(buffer + 4, bytes.data(), bytes.size());
            return bytes;
        }

        GameAddress CallTheGame(std::int32_t id) const
        {
            // Runs the call instruction at kCallOffset, so whatever HookCall placed there is what
            // runs.
            return host::sim::RunCallSite(host::CallSite<AddModelSig>{code_ + kCallOffset}, id);
        }

        std::vector<std::string> Lines(LogLevel level) const
        {
            std::vector<std::string> lines;
            for (const CapturedLine& line : log_.Lines())
            {
                if (line.level == level)
                {
                    lines.push_back(line.message);
                }
            }
            return lines;
        }

        LogCapture log_;
        GameAddress savedBegin_ = 0;
        GameAddress savedEnd_ = 0;
        GameAddress methods_ = 0;
        GameAddress constructor_ = 0;
        GameAddress gameAdd_ = 0;
        GameAddress code_ = 0;
        std::unique_ptr<DynamicStore> store_;
        std::vector<GameAddress> constructed_;
        // Stays true only while every constructor call has seen zeroed memory.
        bool constructedZeroed_ = true;
        std::vector<GameAddress> destroyed_;
        std::vector<std::uint32_t> flags_;
        std::vector<std::int32_t> added_;
        std::vector<std::uint32_t> capacityAtAdd_;
    };

    TEST_F(DynamicStoreTest, AFullAtomicStoreMovesToTwiceItsSizeWithItsSitesAndModelPointers)
    {
        // The count equals the capacity, so the next add must move the store.
        DynamicStore& store = MakeStore("AtomicModelsStore", 14000, 14000);
        const GameAddress old = store.Buffer();
        const GameAddress oldFirst = old + 4;
        const GameAddress oldEnd = oldFirst + 14000 * kObjectSize;
        const std::vector<std::uint8_t> oldObjects = Objects(old, 14000);
        // Pointers from oldFirst through oldEnd inclusive are to be rebased; the others must stay
        // as they are.
        const std::vector<GameAddress> entries = {
            oldFirst,                        // object 0
            oldFirst + 5 * kObjectSize,      // object 5
            oldFirst + 100 * kObjectSize + 8, // inside object 100
            oldEnd,                          // the end counts as inside
            0,                               // no model
            0x00401000,                      // elsewhere
            oldFirst - 1,                    // just before the array
            oldEnd + 1,                      // just after the counted objects
        };
        const GameAddress table = MakeTable(entries, oldFirst);
        ASSERT_TRUE(store.HookCall(code_ + kCallOffset));
        // Clears the lines from HookCall, so only the move's lines are checked below.
        log_.Clear();

        EXPECT_EQ(CallTheGame(1234), 0xC0DE0000u + 1234);

        // The game's function ran once, after the move.
        EXPECT_EQ(added_, std::vector<std::int32_t>{1234});
        EXPECT_EQ(capacityAtAdd_, std::vector<std::uint32_t>{28000});
        ASSERT_EQ(store.Capacity(), 28000u);
        EXPECT_TRUE(store.IsOwned());
        const GameAddress moved = store.Buffer();
        ASSERT_NE(moved, old);
        const GameAddress newFirst = moved + 4;
        // The count word is copied along with the objects.
        EXPECT_EQ(memory::Read<std::uint32_t>(moved), 14000u);
        EXPECT_EQ(Objects(moved, 14000), oldObjects);

        // Every site holds the new array plus its offset.
        for (std::size_t i = 0; i < std::size(kSiteOffsets); ++i)
        {
            EXPECT_EQ(memory::Read<GameAddress>(code_ + kSiteOffsets[i]), moved + kSiteValueOffsets[i]) << i;
        }
        EXPECT_EQ(memory::Query(code_)->protection, memory::kExecuteRead);

        // Rebased entries keep their distance from the array's start: oldFirst + 100 * 32 + 8
        // becomes newFirst + 3208, and oldEnd becomes newFirst + 448000.
        const std::vector<GameAddress> expectedTable = {
            oldFirst, // outside the bounds: untouched
            newFirst,
            newFirst + 5 * kObjectSize,
            newFirst + 100 * kObjectSize + 8,
            newFirst + 14000 * kObjectSize,
            0,
            0x00401000,
            oldFirst - 1,
            oldEnd + 1,
            oldFirst, // outside the bounds: untouched
        };
        EXPECT_EQ(ReadTable(table, entries.size()), expectedTable);

        // The new room holds objects the game's constructor made on zeroes;
        // the game's own array is not destroyed.
        ASSERT_EQ(constructed_.size(), 14000u);
        for (std::uint32_t i = 0; i < 14000; ++i)
        {
            ASSERT_EQ(constructed_[i], newFirst + (14000 + i) * kObjectSize) << i;
        }
        EXPECT_TRUE(constructedZeroed_);
        EXPECT_TRUE(destroyed_.empty());

        // Begin and End cover the counted objects in the new buffer.
        EXPECT_EQ(Lines(LogLevel::Debug),
                  (std::vector<std::string>{"Resizing AtomicModelsStore to 28000 elements (was 14000)",
                                            fmt::format(" Begin: {:#x} End: {:#x}", newFirst,
                                                        newFirst + 14000 * kObjectSize)}));
    }

    TEST_F(DynamicStoreTest, AMoveFromItsOwnArrayDestroysEveryOldObjectAndFreesIt)
    {
        // Two objects out of two, so the first add moves the store to 4 slots out of the game's
        // array, which is not destroyed.
        DynamicStore& store = MakeStore("WeaponModelsStore", 2, 2);
        const GameAddress table = MakeTable({store.Buffer() + 4 + kObjectSize}, 0);
        ASSERT_TRUE(store.HookCall(code_ + kCallOffset));
        CallTheGame(1);
        ASSERT_EQ(store.Capacity(), 4u);
        EXPECT_TRUE(destroyed_.empty());

        const GameAddress owned = store.Buffer();
        // Marks the store's own array as full, so the second add moves it again, this time out of
        // a buffer the store allocated.
        memory::Write<std::uint32_t>(owned, 4);
        const std::vector<std::uint8_t> objects = Objects(owned, 4);
        constructed_.clear();
        CallTheGame(2);

        ASSERT_EQ(store.Capacity(), 8u);
        const GameAddress moved = store.Buffer();
        EXPECT_EQ(memory::Read<std::uint32_t>(moved), 4u);
        EXPECT_EQ(Objects(moved, 4), objects);
        // All four counted old objects are destroyed in address order with flags 0, and then the
        // old buffer is freed, so Query finds no mapping.
        EXPECT_EQ(destroyed_, (std::vector<GameAddress>{owned + 4, owned + 4 + kObjectSize, owned + 4 + 2 * kObjectSize,
                                                        owned + 4 + 3 * kObjectSize}));
        EXPECT_EQ(flags_, (std::vector<std::uint32_t>{0, 0, 0, 0}));
        EXPECT_EQ(memory::Query(owned), std::nullopt) << "the old array is freed";
        // Four new slots, 8 minus 4, are constructed.
        EXPECT_EQ(constructed_.size(), 4u);
        EXPECT_EQ(ReadTable(table, 1)[1], moved + 4 + kObjectSize);
        EXPECT_EQ(memory::Read<GameAddress>(code_ + kSiteOffsets[1]), moved + 4);
        EXPECT_EQ(added_, (std::vector<std::int32_t>{1, 2}));
    }

    TEST_F(DynamicStoreTest, AStoreWithRoomForOneMoreIsLeftWhereItIs)
    {
        // 13999 out of 14000 leaves room, so the add runs with no move, no construction, no log
        // lines and every address unchanged.
        DynamicStore& store = MakeStore("AtomicModelsStore", 14000, 13999);
        const GameAddress array = store.Buffer();
        const GameAddress table = MakeTable({array + 4}, 0);
        ASSERT_TRUE(store.HookCall(code_ + kCallOffset));

        EXPECT_EQ(CallTheGame(7), 0xC0DE0007u);
        EXPECT_EQ(added_, std::vector<std::int32_t>{7});
        EXPECT_EQ(store.Buffer(), array);
        EXPECT_EQ(store.Capacity(), 14000u);
        EXPECT_FALSE(store.IsOwned());
        EXPECT_TRUE(constructed_.empty());
        EXPECT_EQ(ReadTable(table, 1)[1], array + 4);
        EXPECT_EQ(memory::Read<GameAddress>(code_ + kSiteOffsets[1]), array + 4);
        EXPECT_TRUE(Lines(LogLevel::Debug).empty());
    }

    // HookCall accepts only a five-byte relative call. A relative jump, a call through memory and
    // plain NOPs are each refused with one error line, and their bytes are left as they were.
    TEST_F(DynamicStoreTest, OnlyARelativeCallIsHooked)
    {
        DynamicStore& store = MakeStore("ClumpModelsStore", 4, 4);
        const struct
        {
            const char* what;
            std::vector<std::uint8_t> bytes;
        } cases[] = {
            {"a relative jump", {0xE9, 0x10, 0x00, 0x00, 0x00}},
            {"a call through memory", {0xFF, 0x15, 0x00, 0x10, 0x40, 0x00}},
            {"no call at all", {0x90, 0x90, 0x90, 0x90, 0x90}},
        };
        for (const auto& c : cases)
        {
            log_.Clear();
            const GameAddress site = code_ + 0x80;
            host::sim::WriteCode(site, c.bytes);
            EXPECT_FALSE(store.HookCall(site)) << c.what;
            std::vector<std::uint8_t> after(c.bytes.size());
            memory::ReadBytes(site, after.data(), after.size());
            EXPECT_EQ(after, c.bytes) << c.what;
            EXPECT_EQ(Lines(LogLevel::Error),
                      std::vector<std::string>{fmt::format(
                          "ClumpModelsStore: the game's code at {:#x} is not a 5-byte relative call, so it is not hooked",
                          site)})
                << c.what;
        }
        // The call of the game's function is left as it was.
        EXPECT_EQ(patch::ReadCallTarget(code_ + kCallOffset), gameAdd_);
    }

    TEST_F(DynamicStoreTest, ARoomTooLargeForTheAddressSpaceIsAnAllocationFailure)
    {
        DynamicStore& store = MakeStore("VehicleModelsStore", 4, 4);
        const GameAddress array = store.Buffer();
        // 0x08000000 objects of 32 bytes need 2^32 bytes plus the count, more than a 32-bit
        // address space holds. The throw comes before anything changes, so the buffer, the
        // capacity and the constructor calls stay as before.
        EXPECT_THROW(store.Resize(0x08000000), std::bad_alloc);
        EXPECT_EQ(store.Buffer(), array);
        EXPECT_EQ(store.Capacity(), 4u);
        EXPECT_TRUE(constructed_.empty());
    }
}
