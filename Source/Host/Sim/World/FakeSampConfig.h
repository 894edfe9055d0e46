#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/PerBuild.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// SA:MP's configuration file in the simulated samp.dll: the object
// pConfigFile points at and its functions that read and write whole numbers
// by name. Names are kept as UTF-8 (SA:MP passes them as ANSI text).
namespace host::sim
{
    class FakeSampConfig
    {
    public:
        static FakeSampConfig& Instance();

        // Places the read and write functions and creates the object, which
        // holds `entries` at first.
        void Define(const samp::Module& module, std::map<std::string, std::int32_t> entries);

        // What the file holds for `name` (0 for a name it lacks), as SA:MP
        // keeps it in memory: without a call of its functions.
        std::int32_t Value(const std::string& name) const;

    private:
        void Write(const std::string& name, std::int32_t value);

        mutable std::mutex mutex_;
        std::map<std::string, std::int32_t> entries_;
    };
}
