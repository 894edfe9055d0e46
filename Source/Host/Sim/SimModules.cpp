/*
 * Keeps the simulated process's module list and export table in one static behind a mutex. Modules
 * are keyed by name with ASCII letters folded to lower case. Exports are keyed by module base and
 * exact name. Load returns the base of a module it already knows; otherwise it calls the loader
 * given to SetModuleLoader outside the lock and records a trace entry. Load adds nothing to the
 * list itself, so GetHandle finds a newly loaded module only if the loader called AddModule.
 */
#include "Host/Sim/SimModules.h"

#include "Host/Public/Modules.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/WideText.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace host::sim
{
    namespace
    {
        struct Module
        {
            GameAddress base;
            std::uint32_t size;
            std::filesystem::path file;
        };

        struct ModuleList
        {
            std::mutex mutex;
            std::map<std::u16string, Module> byName;
            // Keyed by (module base, name), and the name match is case-sensitive.
            std::map<std::pair<GameAddress, std::string>, GameAddress> exports;
            std::function<GameAddress(std::u16string_view)> loader;
        };

        ModuleList& Modules()
        {
            static ModuleList list;
            return list;
        }

        // Module names compare without case, as on Windows.
        std::u16string Key(std::u16string_view name)
        {
            std::u16string key(name);
            // Only A to Z are folded to lower case; every other character stays as it is.
            std::transform(key.begin(), key.end(), key.begin(),
                           [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
            return key;
        }
    }

    void AddModule(std::u16string name, GameAddress base, std::uint32_t size, std::filesystem::path file)
    {
        ModuleList& list = Modules();
        std::lock_guard lock(list.mutex);
        // Adding a name again replaces the earlier module.
        list.byName[Key(name)] = Module{base, size, std::move(file)};
    }

    void AddExport(GameAddress module, std::string name, GameAddress address)
    {
        ModuleList& list = Modules();
        std::lock_guard lock(list.mutex);
        list.exports[{module, std::move(name)}] = address;
    }

    void SetModuleLoader(std::function<GameAddress(std::u16string_view name)> loader)
    {
        ModuleList& list = Modules();
        std::lock_guard lock(list.mutex);
        list.loader = std::move(loader);
    }
}

namespace host::modules
{
    GameAddress GetHandle(std::u16string_view name)
    {
        sim::ModuleList& list = sim::Modules();
        std::lock_guard lock(list.mutex);
        const auto found = list.byName.find(sim::Key(name));
        return found == list.byName.end() ? 0 : found->second.base;
    }

    GameAddress Load(std::u16string_view name)
    {
        // GetHandle takes and releases the mutex itself before Load takes it again below.
        if (const GameAddress loaded = GetHandle(name))
        {
            return loaded;
        }
        std::function<GameAddress(std::u16string_view)> loader;
        {
            sim::ModuleList& list = sim::Modules();
            std::lock_guard lock(list.mutex);
            // The loader is copied out so that it runs without the mutex; a loader that calls
            // AddModule would otherwise deadlock.
            loader = list.loader;
        }
        const GameAddress base = loader ? loader(name) : 0;
        // Recorded only for names not already loaded, with base 0 when the load fails or no loader
        // is set.
        sim::trace::Record({{"type", "load_library"}, {"name", sim::ToUtf8(name)}, {"base", base}});
        return base;
    }

    GameAddress FromAddress(GameAddress address)
    {
        sim::ModuleList& list = sim::Modules();
        std::lock_guard lock(list.mutex);
        for (const auto& [name, entry] : list.byName)
        {
            // Subtracting before the compare avoids overflow at the top of the address space. For
            // base 0x10000000 and size 0x5000, address 0x10004FFF is inside and 0x10005000 is
            // outside.
            if (address >= entry.base && address - entry.base < entry.size)
            {
                return entry.base;
            }
        }
        return 0;
    }

    std::filesystem::path FileName(GameAddress module)
    {
        sim::ModuleList& list = sim::Modules();
        std::lock_guard lock(list.mutex);
        for (const auto& [name, entry] : list.byName)
        {
            // A module of 0 stands for the module based at 0x400000; when no module matches, the
            // path is empty.
            if (entry.base == module || (module == 0 && entry.base == 0x400000))
            {
                return entry.file;
            }
        }
        return {};
    }
}

namespace host::modules
{
    GameAddress GetProcedure(GameAddress module, std::string_view name)
    {
        sim::ModuleList& list = sim::Modules();
        std::lock_guard lock(list.mutex);
        // The name must match exactly; the result is 0 when there is no such export.
        const auto found = list.exports.find({module, std::string(name)});
        return found == list.exports.end() ? 0 : found->second;
    }
}
