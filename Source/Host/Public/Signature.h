#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Platform.h"

#include <cstdint>
#include <type_traits>

namespace host
{
    enum class Convention : std::uint8_t
    {
        Cdecl,
        Stdcall,
        // The object pointer travels in ECX; it is the first argument here.
        Thiscall,
    };

    // The type of a function in the game process: calling convention, result
    // and arguments. Every argument and result is a 32-bit or 64-bit plain value
    // (numbers, GameAddress for pointers and handles, small structures).
    template <Convention C, typename F>
    struct Signature;

    template <Convention C, typename R, typename... Args>
    struct Signature<C, R(Args...)>
    {
        static constexpr Convention convention = C;
        using Result = R;
        using Function = R(Args...);

        static_assert((std::is_trivially_copyable_v<Args> && ...), "arguments must be plain values");
        static_assert(C != Convention::Thiscall || sizeof...(Args) >= 1, "thiscall needs the object first");
    };

    template <typename F>
    using Cdecl = Signature<Convention::Cdecl, F>;
    template <typename F>
    using Stdcall = Signature<Convention::Stdcall, F>;
    template <typename F>
    using Thiscall = Signature<Convention::Thiscall, F>;

    // One address per signature: what the simulated host matches a call against.
    template <typename Sig>
    const void* SignatureId() noexcept
    {
        static const char id = 0;
        return &id;
    }

    namespace detail
    {
        template <Convention C, typename F>
        struct NativePointer;
        template <typename R, typename... Args>
        struct NativePointer<Convention::Cdecl, R(Args...)>
        {
            using Type = R(VLM_CDECL*)(Args...);
        };
        template <typename R, typename... Args>
        struct NativePointer<Convention::Stdcall, R(Args...)>
        {
            using Type = R(VLM_STDCALL*)(Args...);
        };
        template <typename R, typename... Args>
        struct NativePointer<Convention::Thiscall, R(Args...)>
        {
            using Type = R(VLM_THISCALL*)(Args...);
        };
    }

    // The real function pointer type of a signature in the Windows build.
    template <typename Sig>
    using NativePointer = typename detail::NativePointer<Sig::convention, typename Sig::Function>::Type;
}
