#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/Signature.h"

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace host::code
{
    namespace detail
    {
        // Simulated host: the callable registered at `address`, which must have
        // been registered with the signature `signatureId`. Throws when there is
        // no code there or the signature differs.
        // The callable stays alive while the caller holds it, even if a hook
        // re-routes the address meanwhile.
        std::shared_ptr<const std::any> Lookup(GameAddress address, const void* signatureId);

        // Simulated host: registers a callable at a fresh address of the game
        // process and returns that address.
        GameAddress Register(const void* signatureId, std::any callable);
    }

    // Calls the function at `address` with the calling convention of Sig.
    template <typename Sig, typename... Args>
    typename Sig::Result Call(GameAddress address, Args&&... args)
    {
        using Function = typename Sig::Function;
        if constexpr (kNativeCode)
        {
            return reinterpret_cast<NativePointer<Sig>>(static_cast<std::uintptr_t>(address))(
                std::forward<Args>(args)...);
        }
        else
        {
            const std::shared_ptr<const std::any> callable = detail::Lookup(address, SignatureId<Sig>());
            return std::any_cast<const std::function<Function>&>(*callable)(std::forward<Args>(args)...);
        }
    }

    // A function of the game process that can be called like a C++ function:
    // what a hook handler receives to reach the hooked code.
    template <typename Sig>
    class CodeRef;

    template <Convention C, typename R, typename... Args>
    class CodeRef<Signature<C, R(Args...)>>
    {
    public:
        using Sig = Signature<C, R(Args...)>;

        CodeRef() = default;
        explicit CodeRef(GameAddress address) : address_(address) {}

        R operator()(Args... args) const
        {
            return Call<Sig>(address_, args...);
        }

        GameAddress Address() const noexcept
        {
            return address_;
        }

    private:
        GameAddress address_ = 0;
    };

    // The address through which game code can call `function`, a function of
    // this system declared with the convention of Sig (VLM_CDECL, VLM_STDCALL
    // or VLM_THISCALL).
    template <typename Sig>
    GameAddress AddressOf(NativePointer<Sig> function)
    {
        if constexpr (kNativeCode)
        {
            return static_cast<GameAddress>(reinterpret_cast<std::uintptr_t>(function));
        }
        else
        {
            return detail::Register(SignatureId<Sig>(), std::function<typename Sig::Function>(function));
        }
    }
}
