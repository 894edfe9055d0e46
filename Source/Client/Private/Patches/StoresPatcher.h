#pragma once

#include "Client/Private/Patches/DynamicStore.h"
#include "Shared/Public/Singleton.h"

#include <memory>
#include <string_view>
#include <vector>

// Takes over the game's seven model stores, so that custom models find room:
// each becomes a DynamicStore, with the game's calls that add a model hooked
// and the places in its code that hold the store's address registered.
class StoresPatcher
{
    friend class Singleton<StoresPatcher>;

public:
    // The stores are in place from creation on; nothing more to write.
    void Apply() {}

    // In the order they were created.
    const std::vector<std::unique_ptr<DynamicStore>>& Stores() const noexcept
    {
        return stores_;
    }

    // The store of that name; throws std::out_of_range when there is none.
    DynamicStore& Store(std::string_view name) const;

private:
    StoresPatcher() = default;
    void Initialize();
    // The stores stay: the game's code keeps calling through them.
    void Terminate() {}

    std::vector<std::unique_ptr<DynamicStore>> stores_;
    // Stores of an earlier creation in this process, still reachable from
    // thunks placed then.
    std::vector<std::unique_ptr<DynamicStore>> retired_;
};
