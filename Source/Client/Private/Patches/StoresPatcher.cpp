/*
 * Builds one DynamicStore for each game::stores::kModelStores layout, hooking the calls the layout
 * lists and registering each site with its offset. It also finds a store by name.
 */
#include "Client/Private/Patches/StoresPatcher.h"

#include "Host/Public/GameDescriptors.h"

#include <iterator>
#include <stdexcept>
#include <string>

// A repeated Initialize moves the existing stores into retired_ instead of destroying them,
// because thunks placed earlier may still call into them. It then builds fresh stores in layout
// order.
void StoresPatcher::Initialize()
{
    std::move(stores_.begin(), stores_.end(), std::back_inserter(retired_));
    stores_.clear();
    for (const game::stores::ModelStore& layout : game::stores::kModelStores)
    {
        auto store = std::make_unique<DynamicStore>(layout.name, layout.capacity, layout.array, layout.objectSize,
                                                    layout.constructor);
        for (const auto& call : layout.hookedCalls)
        {
            store->HookCall(call.address);
        }
        for (const game::stores::Site& site : layout.sites)
        {
            store->AddSite(site.address, site.offset);
        }
        stores_.push_back(std::move(store));
    }
}

// A linear search in creation order: the first store with the name wins, so a duplicate name
// always returns the earlier store.
DynamicStore& StoresPatcher::Store(std::string_view name) const
{
    for (const std::unique_ptr<DynamicStore>& store : stores_)
    {
        if (store->Name() == name)
        {
            return *store;
        }
    }
    throw std::out_of_range("There is no model store named " + std::string(name));
}
