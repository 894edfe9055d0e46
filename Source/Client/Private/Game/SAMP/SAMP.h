#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/SampOffsets.h"

#include <optional>
#include <string_view>

// The recognised samp.dll: its base and build, and the addresses of its
// globals for that build.
class SAMP
{
public:
    // A SA:MP global variable: a pointer to a SA:MP object, null until SA:MP
    // creates it.
    struct Global
    {
        std::string_view name;
        samp::PerBuild offsets;
    };

    static constexpr Global kNetGame{"pNetGame", samp::globals::kNetGame};
    static constexpr Global kChatWindow{"pChatWindow", samp::globals::kChatWindow};
    static constexpr Global kCmdWindow{"pCmdWindow", samp::globals::kCmdWindow};
    static constexpr Global kDialog{"pDialog", samp::globals::kDialog};
    static constexpr Global kConfigFile{"pConfigFile", samp::globals::kConfigFile};
    static constexpr Global kGame{"pGame", samp::globals::kGame};

    // The entry-point field of a module's PE optional header.
    static std::uint32_t ReadEntryPoint(GameAddress moduleBase);

    // The row of the build table with that entry point, if any.
    static std::optional<samp::Build> FindBuild(std::uint32_t entryPoint);

    static void SetModule(GameAddress base, int buildIndex);
    static GameAddress ModuleBase() noexcept;
    // -1 until a build has been recognised.
    static int BuildIndex() noexcept;
    static std::string_view BuildName();

    // The value of a pair for the current build; throws before recognition.
    static std::uint32_t PerBuildValue(const samp::PerBuild& values);

    // Address of a global for the current build (module base + offset). A
    // zero offset is fatal.
    static GameAddress GlobalAddress(const Global& global);

    // The object a global points to (0 while SA:MP has not created it).
    static GameAddress ReadGlobal(const Global& global);

    // module base + the offset of the current build.
    static GameAddress Address(const samp::PerBuild& offsets);
};
