#pragma once

#include "Host/Public/CallSite.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameData.h"
#include "Host/Public/GameFunction.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

// samp.dll comes in two recognised builds. Every offset into it is a pair
// indexed by the build; a descriptor holds the pair together with the
// signature or value type, and resolves against the module in the process.
namespace samp
{
    struct Build
    {
        GameAddress entryPoint; // the entry-point field of the PE optional header
        int index;
        std::string_view name;
    };

    inline constexpr std::array<Build, 2> kBuilds = {{
        {0x31DF13, 0, "0.3.7"},
        {0xCC4D0, 1, "0.3.7-R3-1"},
    }};

    // samp.dll as it is loaded: its base and the index of its build.
    struct Module
    {
        GameAddress base = 0;
        int build = -1;
    };

    // A value for build 0 and build 1.
    struct PerBuild
    {
        std::uint32_t values[2] = {};

        constexpr PerBuild() = default;
        constexpr PerBuild(std::uint32_t build0, std::uint32_t build1) : values{build0, build1} {}
        // One value where both builds agree.
        constexpr explicit PerBuild(std::uint32_t both) : values{both, both} {}

        constexpr std::uint32_t operator[](int build) const
        {
            if (build < 0 || build >= static_cast<int>(kBuilds.size()))
            {
                throw std::out_of_range("no such SA:MP build");
            }
            return values[build];
        }
    };

    // A function of samp.dll.
    template <typename S>
    struct Function
    {
        using Sig = S;

        PerBuild offsets;

        host::GameFunction<Sig> Resolve(const Module& module) const
        {
            return host::GameFunction<Sig>{module.base + offsets[module.build]};
        }
    };

    // A place in samp.dll's code that patches write to.
    struct Code
    {
        PerBuild offsets;

        GameAddress Resolve(const Module& module) const
        {
            return module.base + offsets[module.build];
        }
    };

    // A call instruction in samp.dll's code whose callee has the signature Sig.
    template <typename S>
    struct CallSite
    {
        using Sig = S;

        PerBuild offsets;

        host::CallSite<Sig> Resolve(const Module& module) const
        {
            return host::CallSite<Sig>{module.base + offsets[module.build]};
        }
    };

    // A global variable of samp.dll, by the name SA:MP's own sources give it.
    template <typename T>
    struct Global
    {
        using Type = T;

        std::string_view name;
        PerBuild offsets;

        host::GameVariable<T> Resolve(const Module& module) const
        {
            return host::GameVariable<T>{module.base + offsets[module.build]};
        }
    };

    // A field of a SA:MP structure.
    template <typename T>
    struct Member
    {
        using Type = T;

        PerBuild offsets;

        host::Member<T> Resolve(const Module& module) const
        {
            return host::Member<T>{offsets[module.build]};
        }
    };
}
