/*
 * Sets up the game's model-info stores in simulated memory and follows them when the client
 * relocates them. For each store, Install makes a method table whose destructor slot counts
 * destructions, defines its constructor (the vehicle one also fills a span of unset bytes and runs
 * the base-constructor call), defines its add function, and constructs every object with the count
 * at 0. LayOutCode then writes the instructions that name each count word and array, the hooked
 * calls to the add functions, and the bounds of the model-info pointer table. AddModel and Holding
 * read a store's location from those code operands on each call. NoteMove treats a changed
 * location as a resize.
 */
#include "Host/Sim/World/FakeModelStores.h"

#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CallSites.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace host::sim
{
    namespace
    {
        namespace functions = game::functions;
        using game::stores::kModelStores;

        // What the simulated game adds to each store's description: the
        // kind's name, its add function, and that function's two sites, the
        // operands it finds the count word and the first object by.
        struct Row
        {
            // This name has to equal the game's store name at the same index, and Install throws
            // logic_error when they differ.
            const char* name;
            const char* kind;
            GameFunction<functions::AddModelSig> add;
            // These are the sites inside the add function's code that hold the count word's
            // address and the first object's address.
            GameAddress countOperand;
            GameAddress objectsOperand;
        };
        // What the vehicle model info constructor leaves unset.
        constexpr std::uint32_t kVehicleUnsetOffset = 0x230;
        // The span is 128 bytes starting at offset 0x230 of a vehicle model info.
        constexpr std::uint32_t kVehicleUnsetLength = 128;
        constexpr std::uint8_t kUnsetByte = 0xCD;

        // This table is indexed by the same store number as kModelStores, so the order matters.
        // The static_assert checks only the count; Install compares the names.
        constexpr Row kRows[] = {
            {"AtomicModelsStore", "atomic", functions::kAddAtomicModel, 0x4C6621, 0x4C662D},
            {"ClumpModelsStore", "clump", functions::kAddClumpModel, 0x4C6741, 0x4C674D},
            {"DamageAtomicModelsStore", "damage_atomic", functions::kAddDamageAtomicModel, 0x4C6651, 0x4C665D},
            {"PedModelsStore", "ped", functions::kAddPedModel, 0x4C67A1, 0x4C67AD},
            {"TimeModelsStore", "time", functions::kAddTimeModel, 0x4C66B1, 0x4C66BD},
            {"VehicleModelsStore", "vehicle", functions::kAddVehicleModel, 0x4C6771, 0x4C6780},
            {"WeaponModelsStore", "weapon", functions::kAddWeaponModel, 0x4C6711, 0x4C671D},
        };
        static_assert(std::size(kRows) == std::size(kModelStores));

        // Each method table has 16 address slots (64 bytes), and only the destructor slot is
        // written here.
        constexpr std::uint32_t kMethodSlots = 16;
        // Each store's array starts with a 4-byte count word, and its objects follow straight
        // after it.
        constexpr std::uint32_t kCountSize = 4;

        using DestructorSig = decltype(game::slots::kModelInfoDestructor)::Sig;

        // An instruction of the game's code the simulated game writes, as
        // the span it takes.
        struct Instruction
        {
            GameAddress begin;
            GameAddress end;
        };

        // mov eax, [count]; mov eax, offset store...: one opcode byte, then
        // the operand at the site.
        constexpr std::uint8_t kLoadFromMemory = 0xA1;
        constexpr std::uint8_t kLoadImmediate = 0xB8;

        // The instruction starts opcode.size() bytes before `operand`, so the 4-byte value lands
        // exactly at `operand`. For cmp esi (2 bytes) with its operand at X, the span is X-2 to
        // X+4, and that span is recorded for the overlap check.
        void WriteOperandInstruction(std::vector<Instruction>& written, std::span<const std::uint8_t> opcode,
                                     GameAddress operand, GameAddress value)
        {
            std::vector<std::uint8_t> bytes(opcode.begin(), opcode.end());
            bytes.resize(opcode.size() + sizeof(GameAddress));
            std::memcpy(bytes.data() + opcode.size(), &value, sizeof(value));
            const GameAddress begin = operand - static_cast<GameAddress>(opcode.size());
            WriteCode(begin, bytes);
            written.push_back({begin, begin + static_cast<GameAddress>(bytes.size())});
        }
    }

    FakeModelStores& FakeModelStores::Instance()
    {
        static FakeModelStores stores;
        return stores;
    }

    // This is a linear search by the game's store name, giving nullopt when no store matches.
    std::optional<std::size_t> FakeModelStores::Find(std::string_view name)
    {
        for (std::size_t store = 0; store < std::size(kModelStores); ++store)
        {
            if (kModelStores[store].name == name)
            {
                return store;
            }
        }
        return std::nullopt;
    }

    const char* FakeModelStores::KindName(std::size_t store)
    {
        return kRows[store].kind;
    }

    std::size_t FakeModelStores::StoreCount()
    {
        return std::size(kModelStores);
    }

    // Counts how many of the 128 bytes still hold the constructor's fill byte; 128 means none of
    // them have been written since construction.
    std::uint32_t FakeModelStores::VehicleBytesLeftUnset(GameAddress info)
    {
        std::vector<std::uint8_t> bytes(kVehicleUnsetLength);
        memory::ReadBytes(info + kVehicleUnsetOffset, bytes.data(), bytes.size());
        return static_cast<std::uint32_t>(std::count(bytes.begin(), bytes.end(), kUnsetByte));
    }

    void FakeModelStores::Install()
    {
        // Per-store state is reset on every Install, while methodTables_ persists across calls.
        states_.assign(std::size(kModelStores), State{});
        // The base constructor only returns its object, and the vehicle model info's base call
        // site is pointed at it.
        DefineFunction(functions::kModelInfoBaseConstructor, [](GameAddress object) { return object; });
        WriteRelativeCall(game::sites::kVehicleModelInfoBase.address, functions::kModelInfoBaseConstructor.address);
        for (std::size_t store = 0; store < std::size(kModelStores); ++store)
        {
            const game::stores::ModelStore& layout = kModelStores[store];
            const Row& row = kRows[store];
            if (std::string_view(row.name) != layout.name)
            {
                throw std::logic_error(fmt::format("the simulated game lists {} where the game has {}", row.name,
                                                   layout.name));
            }
            State& state = states_[store];
            state.buffer = layout.array;
            state.capacity = layout.capacity;

            // A method table is made once: what others place in its slots
            // stays.
            if (methodTables_.size() <= store)
            {
                methodTables_.push_back(AllocateObject(kMethodSlots * sizeof(GameAddress)));
            }
            state.methods = methodTables_[store];
            // This registers the lambda as game code and returns its address. A nonzero flags
            // means the object is to be freed, which throws because the objects live inside the
            // store's array; otherwise it only counts the destruction.
            const GameAddress destructor = code::detail::Register(
                SignatureId<DestructorSig>(),
                std::function<DestructorSig::Function>([this, store](GameAddress object, std::uint32_t flags) {
                    if (flags != 0)
                    {
                        throw std::runtime_error(fmt::format(
                            "the game was asked to free the model info at {:#010x}, which lies inside {}", object,
                            kModelStores[store].name));
                    }
                    ++states_[store].destroyed;
                    return object;
                }));
            // The slot's byte offset is its index times 4.
            memory::Write(state.methods + game::slots::kModelInfoDestructor.index * sizeof(GameAddress), destructor);

            // The vehicle store is recognised by its constructor's address.
            const bool vehicles = layout.constructor.address == functions::kVehicleModelInfoConstructor.address;
            DefineFunction(layout.constructor, [this, store, vehicles](GameAddress object) {
                // The first word of every object this constructor makes is its store's method
                // table.
                memory::Write(object, states_[store].methods);
                ++states_[store].constructed;
                if (vehicles)
                {
                    // The vehicle constructor leaves these bytes as the
                    // memory had them, then runs the shared construction
                    // through its call.
                    const std::vector<std::uint8_t> left(kVehicleUnsetLength, kUnsetByte);
                    memory::WriteBytes(object + kVehicleUnsetOffset, left.data(), left.size());
                    RunCallSite(game::sites::kVehicleModelInfoBase, object);
                }
                return object;
            });
            DefineFunction(row.add, [this, store](std::int32_t id) { return AddModel(store, id); });

            // The game starts with every object made and none counted.
            memory::Write<std::uint32_t>(layout.array, 0);
            const std::vector<std::uint8_t> zeros(std::size_t{layout.capacity} * layout.objectSize, 0);
            memory::WriteBytes(layout.array + kCountSize, zeros.data(), zeros.size());
            // Runs the constructor on each of the capacity objects, which sit at array + 4 + i *
            // objectSize.
            for (std::uint32_t i = 0; i < layout.capacity; ++i)
            {
                layout.constructor.Call(layout.array + kCountSize + i * layout.objectSize);
            }
            // Cleared after the pre-construction, so constructed counts only the objects made
            // later; NoteMove treats those as the new room.
            state.constructed = 0;
        }

        // Every model id starts out with no model info.
        const std::vector<std::uint8_t> table(game::data::kModelInfoPointers.count * sizeof(GameAddress), 0);
        memory::WriteBytes(game::data::kModelInfoPointers.address, table.data(), table.size());
        LayOutCode();
    }

    void FakeModelStores::LayOutCode() const
    {
        std::vector<Instruction> written;
        for (std::size_t store = 0; store < std::size(kModelStores); ++store)
        {
            const game::stores::ModelStore& layout = kModelStores[store];
            for (const game::stores::Site& site : layout.sites)
            {
                // A site at offset 0 names the count word and gets a load from memory; any other
                // site gets array + offset as an immediate.
                const std::uint8_t opcode = site.offset == 0 ? kLoadFromMemory : kLoadImmediate;
                WriteOperandInstruction(written, std::span(&opcode, 1), site.address, layout.array + site.offset);
            }
            for (const auto& call : layout.hookedCalls)
            {
                // Each hooked call becomes a relative call to its store's add function, taking
                // opcodes::kRelativeLength bytes.
                WriteRelativeCall(call.address, kRows[store].add.address);
                written.push_back({call.address, call.address + opcodes::kRelativeLength});
            }
        }
        // mov esi, first entry ... cmp esi, past the last entry.
        const std::array<std::uint8_t, 1> movEsi{0xBE};
        const std::array<std::uint8_t, 2> cmpEsi{0x81, 0xFE};
        WriteOperandInstruction(written, movEsi, game::operands::kModelInfoPointersBegin,
                                game::data::kModelInfoPointers.address);
        WriteOperandInstruction(written, cmpEsi, game::operands::kModelInfoPointersEnd,
                                game::data::kModelInfoPointers.End());

        // Two instructions written over each other would make one of them
        // something else: a mistake in the simulated game's layout.
        std::sort(written.begin(), written.end(),
                  [](const Instruction& a, const Instruction& b) { return a.begin < b.begin; });
        // Once sorted by start, two neighbours overlap when one begins before the previous one
        // ends. For example, [10,15) and [14,19) throw.
        for (std::size_t i = 1; i < written.size(); ++i)
        {
            if (written[i].begin < written[i - 1].end)
            {
                throw std::logic_error(fmt::format("the simulated game's instructions at {:#010x} and {:#010x} overlap",
                                                   written[i - 1].begin, written[i].begin));
            }
        }
    }

    void FakeModelStores::SetAddedListener(AddedListener listener)
    {
        added_ = std::move(listener);
    }

    GameAddress FakeModelStores::Add(std::size_t store, std::int32_t id) const
    {
        // Calls the add function by its own address, bypassing the hooked call sites.
        return kRows[store].add.Call(id);
    }

    GameAddress FakeModelStores::AddThroughCall(std::size_t store, std::int32_t id) const
    {
        // Runs the store's first hooked call site, so whatever the client made of that call is
        // taken.
        return RunCallSite(kModelStores[store].hookedCalls.front(), id);
    }

    GameAddress FakeModelStores::MethodTable(std::size_t store) const
    {
        // at() throws for an unknown store or before Install has run.
        return states_.at(store).methods;
    }

    std::optional<std::size_t> FakeModelStores::Holding(GameAddress info) const
    {
        for (std::size_t store = 0; store < states_.size(); ++store)
        {
            // Where the game's code says the store is now.
            const GameAddress buffer = memory::Read<GameAddress>(kRows[store].countOperand);
            const GameAddress first = buffer + kCountSize;
            const std::uint32_t size = kModelStores[store].objectSize;
            const std::uint32_t count = memory::Read<std::uint32_t>(buffer);
            // The object must be one of the counted ones and sit on an object boundary. With first
            // 0x1004, size 0x40 and count 2, 0x1044 matches, while 0x1050 (off-boundary) and
            // 0x1084 (past the count) do not.
            if (info >= first && info < first + count * size && (info - first) % size == 0)
            {
                return store;
            }
        }
        return std::nullopt;
    }

    GameAddress FakeModelStores::AddModel(std::size_t store, std::int32_t id)
    {
        const game::stores::ModelStore& layout = kModelStores[store];
        // As the game's add functions do: the store is where their code says.
        const GameAddress countWord = memory::Read<GameAddress>(kRows[store].countOperand);
        const GameAddress first = memory::Read<GameAddress>(kRows[store].objectsOperand);
        // Both operands have to agree that the objects follow the count word directly; if they
        // don't, this throws.
        if (first != countWord + kCountSize)
        {
            throw std::runtime_error(fmt::format("the code of {}'s add function holds {:#010x} as its count and "
                                                 "{:#010x} as its first object",
                                                 layout.name, countWord, first));
        }
        // Runs before the id and capacity checks, so a relocation is recorded and capacity updated
        // before the count is compared against it.
        NoteMove(store, countWord);
        if (id < 0 || static_cast<std::uint32_t>(id) >= game::data::kModelInfoPointers.count)
        {
            throw std::runtime_error("the game was asked for model id " + std::to_string(id) +
                                     ", past its model table");
        }
        const std::uint32_t count = memory::Read<std::uint32_t>(countWord);
        // This capacity is the tracked one, which grows only through NoteMove.
        if (count >= states_[store].capacity)
        {
            throw std::runtime_error(fmt::format("{} holds {} models, as many as it has room for: the game would "
                                                 "write past its array",
                                                 layout.name, count));
        }
        // The next free object is count objects past the first; for example, count 3 with size
        // 0x40 gives first + 0xC0.
        const GameAddress info = first + count * layout.objectSize;
        memory::Write<std::uint32_t>(countWord, count + 1);
        // The pointer table entry for the id now names the new object, and only then is the
        // listener told.
        game::data::kModelInfoPointers.Write(static_cast<std::uint32_t>(id), info);
        if (added_)
        {
            added_(store, id, info);
        }
        return info;
    }

    // A store found elsewhere than before has moved: the objects made since
    // are its new room.
    void FakeModelStores::NoteMove(std::size_t store, GameAddress buffer)
    {
        State& state = states_[store];
        if (buffer == state.buffer)
        {
            return;
        }
        // The new capacity is the old one plus the objects constructed since the last reset; for
        // example, 20 plus 30 made by the client gives 50.
        const std::uint32_t capacity = state.capacity + state.constructed;
        trace::Record({{"type", "store_resized"},
                       {"name", kModelStores[store].name},
                       {"old_capacity", state.capacity},
                       {"new_capacity", capacity},
                       {"old_buffer", state.buffer},
                       {"new_buffer", buffer},
                       {"destroyed", state.destroyed}});
        state.buffer = buffer;
        state.capacity = capacity;
        // The counters restart, so the next move is measured from this buffer.
        state.constructed = 0;
        state.destroyed = 0;
    }
}
