#pragma once

#include "Host/Public/Boundary.h"
#include "Host/Public/Code.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/Hooks.h"
#include "Host/Public/Memory.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// Replaces a function of the game process with a handler of the system. The
// handler receives the hooked function (reachable through the trampoline) and
// the call's arguments, and may call the hooked function any number of times.
// An empty handler passes every call straight through. An exception the
// handler lets out is a crash (Host/Public/Boundary.h): the caller is foreign
// code.
template <typename Sig>
class FunctionHook;

template <host::Convention C, typename R, typename... Args>
class FunctionHook<host::Signature<C, R(Args...)>>
{
public:
    using Sig = host::Signature<C, R(Args...)>;
    using Original = host::code::CodeRef<Sig>;
    using Handler = std::function<R(Original, Args...)>;

    FunctionHook() = default;
    explicit FunctionHook(GameAddress target) : target_(target) {}
    explicit FunctionHook(const host::GameFunction<Sig>& function) : target_(function.address) {}
    FunctionHook(const FunctionHook&) = delete;
    FunctionHook& operator=(const FunctionHook&) = delete;

    void SetTarget(GameAddress target)
    {
        target_ = target;
    }

    void SetTarget(const host::GameFunction<Sig>& function)
    {
        target_ = function.address;
    }

    void SetHandler(Handler handler)
    {
        handler_ = std::move(handler);
    }

    GameAddress Target() const noexcept
    {
        return target_;
    }

    bool IsInstalled() const noexcept
    {
        return installed_;
    }

    // Installs the hook if the target lies in executable memory. Failures are
    // silent; the result tells whether the hook is in place.
    bool Install()
    {
        if (installed_ || target_ == 0)
        {
            return installed_;
        }
        const auto region = host::memory::Query(target_);
        if (!region || !host::memory::IsExecutable(region->protection))
        {
            return false;
        }
        if (hook_ && hook_->trampoline != 0)
        {
            // Installed before and removed since: the patch is still there.
            host::hooks::SetPassThrough(*hook_, false);
            installed_ = true;
            return true;
        }

        host::hooks::FunctionHookSpec spec;
        spec.target = target_;
        spec.convention = C;
        spec.stackArgumentBytes = kStackArgumentBytes;
        spec.rawCallback = &FunctionHook::RawEntry;
        spec.context = this;
        spec.signatureId = host::SignatureId<Sig>();
        spec.typedRelay = std::function<R(Args...)>([this](Args... args) -> R { return Forward(args...); });

        hook_ = host::hooks::InstallFunctionHook(spec);
        if (!hook_)
        {
            return false;
        }
        original_ = Original(hook_->trampoline);
        installed_ = true;
        return true;
    }

    // Lets every call through to the hooked code unchanged.
    void Remove()
    {
        if (!installed_)
        {
            return;
        }
        host::hooks::SetPassThrough(*hook_, true);
        installed_ = false;
    }

    // The hooked code, callable while the hook is in place.
    Original CallOriginal() const noexcept
    {
        return original_;
    }

private:
    // Where every hooked call enters the system, natively (RawEntry) and on
    // the simulated host (the typed relay): a boundary to foreign code.
    R Forward(Args... args)
    {
        return host::boundary::Enter([&]() -> R {
            if (!handler_)
            {
                return original_(args...);
            }
            return handler_(original_, args...);
        });
    }

    // Arguments passed on the stack (the object of a thiscall travels in ECX).
    static constexpr std::size_t kStackArgumentCount =
        C == host::Convention::Thiscall ? sizeof...(Args) - 1 : sizeof...(Args);

    static constexpr std::size_t SlotBytes(std::size_t size)
    {
        return (size + 3) / 4 * 4;
    }

    static constexpr std::uint32_t ComputeStackBytes()
    {
        constexpr std::size_t sizes[] = {sizeof(Args)..., 0};
        std::size_t total = 0;
        for (std::size_t i = C == host::Convention::Thiscall ? 1 : 0; i < sizeof...(Args); ++i)
        {
            total += SlotBytes(sizes[i]);
        }
        return static_cast<std::uint32_t>(total);
    }

    static constexpr std::uint32_t kStackArgumentBytes = ComputeStackBytes();

    // Native entry from the relay: rebuilds the typed arguments from ECX and the
    // caller's stack, runs the handler and packs the result into EDX:EAX.
    static std::uint64_t RawEntry(void* context, std::uint32_t ecx, const std::uint32_t* stack)
    {
        auto* self = static_cast<FunctionHook*>(context);
        auto arguments = Unpack(ecx, reinterpret_cast<const unsigned char*>(stack),
                                std::index_sequence_for<Args...>{});
        if constexpr (std::is_void_v<R>)
        {
            std::apply([self](Args... a) { self->Forward(a...); }, arguments);
            return 0;
        }
        else
        {
            static_assert(sizeof(R) <= 8 && std::is_trivially_copyable_v<R>);
            static_assert(!std::is_floating_point_v<R>, "floating-point results are returned on the FPU stack");
            const R result = std::apply([self](Args... a) { return self->Forward(a...); }, arguments);
            std::uint64_t packed = 0;
            std::memcpy(&packed, &result, sizeof(R));
            return packed;
        }
    }

    template <std::size_t... I>
    static std::tuple<Args...> Unpack([[maybe_unused]] std::uint32_t ecx, [[maybe_unused]] const unsigned char* stack,
                                      std::index_sequence<I...>)
    {
        constexpr std::size_t sizes[] = {sizeof(Args)..., 0};
        [[maybe_unused]] std::size_t offsets[sizeof...(Args) + 1] = {};
        std::size_t at = 0;
        for (std::size_t i = C == host::Convention::Thiscall ? 1 : 0; i < sizeof...(Args); ++i)
        {
            offsets[i] = at;
            at += SlotBytes(sizes[i]);
        }
        return std::tuple<Args...>{ReadArgument<Args>(I, ecx, stack + offsets[I])...};
    }

    template <typename T>
    static T ReadArgument(std::size_t index, std::uint32_t ecx, const unsigned char* slot)
    {
        T value{};
        if (C == host::Convention::Thiscall && index == 0)
        {
            std::memcpy(&value, &ecx, sizeof(T) < sizeof(ecx) ? sizeof(T) : sizeof(ecx));
        }
        else
        {
            std::memcpy(&value, slot, sizeof(T));
        }
        return value;
    }

    GameAddress target_ = 0;
    Handler handler_;
    Original original_;
    std::optional<host::hooks::InstalledHook> hook_;
    bool installed_ = false;
};

template <typename Sig>
FunctionHook(const host::GameFunction<Sig>&) -> FunctionHook<Sig>;
