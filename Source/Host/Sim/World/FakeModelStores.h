#pragma once

#include "Host/Public/GameAddress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The game's seven model stores: each a count word and an array of model
// infos at its fixed address, made by the kind's constructor when the game
// starts. The game's code holds each store's address at the listed sites;
// its add functions find the store through their own sites' operands (so a
// rewritten site is followed), and the definition readers reach them through
// real E8 calls. Each kind's method table starts with a destructor that
// counts what it destroys.
namespace host::sim
{
    class FakeModelStores
    {
    public:
        // The kinds' names as model_info records give them, by store.
        struct Kind
        {
            std::size_t store;
            const char* name;
        };

        // Told of every model info a store's add function makes.
        using AddedListener = std::function<void(std::size_t store, std::int32_t id, GameAddress info)>;

        static FakeModelStores& Instance();

        // Lays out the stores as the game has them at start: no model, every
        // object made; the sites, the add functions' calls and the model
        // table's bounds in the code; the model table empty. Again, it starts
        // over (the method tables stay where they are).
        void Install();
        void SetAddedListener(AddedListener listener);

        // The store of that name (AtomicModelsStore...), if any.
        static std::optional<std::size_t> Find(std::string_view name);
        static const char* KindName(std::size_t store);
        static std::size_t StoreCount();
        // How many of the 128 bytes at 0x230 of a vehicle model info still
        // hold what the memory had before the constructor ran (0xCD): the
        // vehicle constructor leaves them, the shared construction it calls
        // at 0x4C75E4 does not touch them.
        static std::uint32_t VehicleBytesLeftUnset(GameAddress info);

        // A model info of `id` by the store's add function itself (the
        // game's own models), or through the store's first hooked call.
        GameAddress Add(std::size_t store, std::int32_t id) const;
        GameAddress AddThroughCall(std::size_t store, std::int32_t id) const;

        // The method table every object of the store gets.
        GameAddress MethodTable(std::size_t store) const;
        // The store whose current array holds `info` as one of its counted
        // objects, if any.
        std::optional<std::size_t> Holding(GameAddress info) const;

    private:
        struct State
        {
            GameAddress buffer = 0;
            std::uint32_t capacity = 0;
            GameAddress methods = 0;
            // Since the store last moved.
            std::uint32_t constructed = 0;
            std::uint32_t destroyed = 0;
        };

        GameAddress AddModel(std::size_t store, std::int32_t id);
        void NoteMove(std::size_t store, GameAddress buffer);
        void LayOutCode() const;

        std::vector<State> states_;
        std::vector<GameAddress> methodTables_;
        AddedListener added_;
    };
}
