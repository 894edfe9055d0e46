#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/GameData.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/PerBuild.h"
#include "Host/Public/SampDescriptors.h"

#include <optional>
#include <string_view>

// The recognised samp.dll: its base and build, the resolution of every SA:MP
// descriptor against it, and what the client asks of SA:MP's objects.
class SAMP
{
public:
    // The entry-point field of a module's PE optional header.
    static std::uint32_t ReadEntryPoint(GameAddress moduleBase);

    // The row of the build table with that entry point, if any.
    static std::optional<samp::Build> FindBuild(std::uint32_t entryPoint);

    static void SetModule(GameAddress base, int buildIndex);
    static GameAddress ModuleBase() noexcept;
    // -1 until a build has been recognised.
    static int BuildIndex() noexcept;
    static std::string_view BuildName();

    // The module of the recognised build; throws before recognition.
    static samp::Module Module();

    // The value of a pair for the current build; throws before recognition.
    static std::uint32_t PerBuildValue(const samp::PerBuild& values);

    template <typename Sig>
    static host::GameFunction<Sig> Resolve(const samp::Function<Sig>& function)
    {
        return function.Resolve(Module());
    }

    template <typename T>
    static host::Member<T> Resolve(const samp::Member<T>& member)
    {
        return member.Resolve(Module());
    }

    template <typename Sig>
    static host::CallSite<Sig> Resolve(const samp::CallSite<Sig>& site)
    {
        return site.Resolve(Module());
    }

    static GameAddress Resolve(const samp::Code& code)
    {
        return code.Resolve(Module());
    }

    // A global for the current build. A zero offset is fatal.
    template <typename T>
    static host::GameVariable<T> Resolve(const samp::Global<T>& global)
    {
        CheckGlobalOffset(global.name, PerBuildValue(global.offsets));
        return global.Resolve(Module());
    }

    // The object a global points to (0 while SA:MP has not created it).
    static GameAddress ReadGlobal(const samp::Global<GameAddress>& global)
    {
        return Resolve(global).Read();
    }

    // SA:MP's chat input is open (its command window exists and says so).
    static bool IsChatInputOpen();
    // A SA:MP dialog is shown.
    static bool IsDialogOpen();
    // Whether SA:MP has the keyboard: its chat input is open or a dialog is
    // shown. Until SA:MP has created its command window and its dialog it has
    // the keyboard too, so that nothing takes keys from it before then.
    static bool IsChatInputOrDialogOpen();

private:
    static void CheckGlobalOffset(std::string_view name, std::uint32_t offset);
};
