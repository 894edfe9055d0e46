/*
 * Simulates SA:MP's configuration file as an in-memory map from UTF-8 names to 32-bit integers,
 * guarded by one mutex. Define replaces the map, then places a read and a write function in the
 * guest. Each converts the ANSI name it is given, looks the name up or stores it, and records the
 * access in the trace. Define then points the config-file global at a new object. Value lets the
 * host read the same map directly, without a trace entry.
 */
#include "Host/Sim/World/FakeSampConfig.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/WideText.h"

namespace host::sim
{
    namespace
    {
        constexpr std::size_t kConfigObjectSize = 0x100;
        // What the write function answers once the value is stored.
        constexpr std::int32_t kWritten = 1;

        // Reads the guest's NUL-terminated ANSI text and converts it to UTF-8, so guest keys match
        // the UTF-8 names the host passes to Define and Value.
        std::string NameOf(GameAddress ansiName)
        {
            return ToUtf8(codepage::AnsiToWide(memory::ReadText(ansiName)));
        }

        void RecordAccess(const char* op, const std::string& name, std::int32_t value)
        {
            trace::Record({{"type", "samp_config"}, {"op", op}, {"name", name}, {"value", value}});
        }
    }

    FakeSampConfig& FakeSampConfig::Instance()
    {
        static FakeSampConfig config;
        return config;
    }

    void FakeSampConfig::Define(const samp::Module& module, std::map<std::string, std::int32_t> entries)
    {
        {
            std::lock_guard lock(mutex_);
            entries_ = std::move(entries);
        }
        // The object argument is ignored. An unknown name reads as 0 through Value, and the read
        // is still traced.
        DefineFunction(samp::functions::kConfigReadInt.Resolve(module), [this](GameAddress, GameAddress name) {
            const std::string key = NameOf(name);
            const std::int32_t value = Value(key);
            RecordAccess("read", key, value);
            return value;
        });
        DefineFunction(samp::functions::kConfigWriteInt.Resolve(module),
                       [this](GameAddress, GameAddress name, std::int32_t value, std::int32_t) {
                           const std::string key = NameOf(name);
                           Write(key, value);
                           RecordAccess("write", key, value);
                           return kWritten;
                       });
        // The global is written only after both functions are in place.
        samp::globals::kConfigFile.Resolve(module).Write(AllocateObject(kConfigObjectSize));
    }

    std::int32_t FakeSampConfig::Value(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(name);
        // A missing name gives 0 without being inserted, so reads never grow the map.
        return found == entries_.end() ? 0 : found->second;
    }

    void FakeSampConfig::Write(const std::string& name, std::int32_t value)
    {
        std::lock_guard lock(mutex_);
        entries_[name] = value;
    }
}
