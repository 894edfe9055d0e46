/*
 * Keeps the simulated process's hook bookkeeping in one static table behind a mutex. A function
 * hook swaps entries in the code registry. Install moves the target's existing entry to a fresh
 * code slot, which serves as the trampoline, and puts the relay at the target. SetPassThrough then
 * flips the target between the original and the relay. Register hooks are keyed by address, and
 * PassRegisterHookPoint runs the callback stored for an address. Both kinds of hook draw their ids
 * from one shared counter.
 */
#include "Host/Sim/SimHooks.h"

#include "Host/Public/Memory.h"

#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/AddressSpace.h"

#include <map>
#include <mutex>

namespace host::sim
{
    namespace
    {
        // Holds both code entries so that pass-through can swap them without asking the registry
        // again.
        struct FunctionHookRecord
        {
            GameAddress target;
            CodeEntry relay;
            CodeEntry original;
        };

        struct RegisterHookRecord
        {
            hooks::RegisterCallback callback;
            void* context;
        };

        struct HookTable
        {
            std::mutex mutex;
            // Ids start at 1. Register-hook ids are handed out but not stored, so only
            // function-hook ids can be looked up later.
            std::uint32_t nextId = 1;
            std::map<std::uint32_t, FunctionHookRecord> functionHooks;
            std::map<GameAddress, RegisterHookRecord> registerHooks;
        };

        HookTable& Hooks()
        {
            static HookTable table;
            return table;
        }
    }

    void PassRegisterHookPoint(GameAddress address, hooks::Registers& registers)
    {
        // The record is copied out under the lock and the callback runs after the lock is
        // released. Because std::mutex is not recursive, a callback that installs a hook would
        // otherwise deadlock.
        RegisterHookRecord record{};
        {
            HookTable& table = Hooks();
            std::lock_guard lock(table.mutex);
            const auto found = table.registerHooks.find(address);
            if (found == table.registerHooks.end())
            {
                return;
            }
            record = found->second;
        }
        record.callback(record.context, &registers);
    }
}

namespace host::hooks
{
    // The simulated kit re-routes the registry: the relay takes the target's
    // address, and the code that stood there moves to a fresh address, which
    // is the trampoline.
    std::optional<InstalledHook> InstallFunctionHook(const FunctionHookSpec& spec)
    {
        const std::optional<sim::CodeEntry> existing = sim::CodeAt(spec.target);
        // Fails when no code sits at the target, when its signature differs from the spec's, or
        // when there is no typed relay.
        if (!existing || existing->signatureId != spec.signatureId || !spec.typedRelay.has_value())
        {
            return std::nullopt;
        }
        // The trampoline gets a copy of the old entry, so calls through it still reach the
        // original code. The registry changes are made before the table lock is taken.
        const GameAddress trampoline = sim::AllocateCodeSlot();
        sim::PlaceCode(trampoline, *existing);
        sim::CodeEntry relay{spec.signatureId, std::make_shared<const std::any>(spec.typedRelay)};
        sim::PlaceCode(spec.target, relay);

        sim::HookTable& table = sim::Hooks();
        std::lock_guard lock(table.mutex);
        const std::uint32_t id = table.nextId++;
        table.functionHooks[id] = sim::FunctionHookRecord{spec.target, relay, *existing};
        return InstalledHook{id, trampoline};
    }

    void SetPassThrough(const InstalledHook& hook, bool passThrough)
    {
        // The record is copied out under the lock, the same way as in PassRegisterHookPoint, so
        // the registry change runs without the table mutex.
        sim::FunctionHookRecord record;
        {
            sim::HookTable& table = sim::Hooks();
            std::lock_guard lock(table.mutex);
            const auto found = table.functionHooks.find(hook.id);
            if (found == table.functionHooks.end())
            {
                return;
            }
            record = found->second;
        }
        // Passing through sends calls of the target to the code the trampoline holds.
        sim::PlaceCode(record.target, passThrough ? record.original : record.relay);
    }

    std::optional<InstalledHook> InstallRegisterHook(GameAddress address, RegisterCallback callback, void* context)
    {
        const auto region = memory::Query(address);
        // Only an address on a committed executable page can take a hook, and a null callback is
        // refused.
        if (!region || !memory::IsExecutable(region->protection) || callback == nullptr)
        {
            return std::nullopt;
        }
        sim::HookTable& table = sim::Hooks();
        std::lock_guard lock(table.mutex);
        // An address holds at most one hook: a second install fails rather than replacing the
        // first.
        if (table.registerHooks.contains(address))
        {
            return std::nullopt;
        }
        table.registerHooks[address] = sim::RegisterHookRecord{callback, context};
        // The returned address is the hooked address itself; there is no trampoline for a register
        // hook.
        return InstalledHook{table.nextId++, address};
    }
}
