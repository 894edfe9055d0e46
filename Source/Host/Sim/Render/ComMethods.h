#pragma once

#include "Host/Public/Code.h"
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Signature.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>

// COM objects of the simulated process: an object in game memory whose first
// field points at a table of code addresses, one per method, each called
// stdcall with the object first.
//
// An interface is described once by an X-macro of its methods in slot order,
// X(slot, Name, Result, Arguments after the object...), and turned into
// Method<Interface, slot> (its Sig and kName) with VELMORA_COM_DESCRIBE.
namespace host::sim::com
{
    template <typename Interface, std::uint32_t Slot>
    struct Method;

    template <typename Interface>
    struct Methods;

    // The slot numbers an X-macro lists, in its order; each must equal its
    // position.
    template <std::size_t N>
    constexpr bool SlotsInOrder(const std::array<std::uint32_t, N>& slots)
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            if (slots[i] != i)
            {
                return false;
            }
        }
        return true;
    }

    // Whether `Slot`, a MethodSlot the client's seam names, is the method
    // `name` of the interface's table with the same signature.
    template <typename Interface, auto Slot>
    constexpr bool IsSeamSlot(std::string_view name)
    {
        using Described = std::remove_cvref_t<decltype(Slot)>;
        using Listed = Method<Interface, Slot.index>;
        return std::is_same_v<typename Listed::Sig, typename Described::Sig> && Listed::kName == name;
    }

    // Registers `body` as code with the signature of the slot and returns its
    // address.
    template <typename Interface, std::uint32_t Slot>
    GameAddress RegisterMethod(std::function<typename Method<Interface, Slot>::Sig::Function> body)
    {
        using Sig = typename Method<Interface, Slot>::Sig;
        return code::detail::Register(SignatureId<Sig>(), std::move(body));
    }

    // A method the simulated process does not implement: calling it is a
    // fault of the simulation, never a silent success.
    template <typename Interface, std::uint32_t Slot>
    GameAddress RegisterNotSimulated()
    {
        return RegisterMethod<Interface, Slot>([](GameAddress, auto...) -> typename Method<Interface, Slot>::Sig::Result {
            throw std::logic_error(
                fmt::format("{}::{} is not simulated", Methods<Interface>::kName, Method<Interface, Slot>::kName));
        });
    }

    // A table of every slot, each filled by `fill(std::integral_constant<slot>)`.
    template <typename Interface, typename Fill>
    std::array<GameAddress, Methods<Interface>::kCount> MakeTable(Fill&& fill)
    {
        std::array<GameAddress, Methods<Interface>::kCount> table{};
        [&]<std::uint32_t... Slots>(std::integer_sequence<std::uint32_t, Slots...>) {
            ((table[Slots] = fill(std::integral_constant<std::uint32_t, Slots>{})), ...);
        }(std::make_integer_sequence<std::uint32_t, Methods<Interface>::kCount>{});
        return table;
    }

    // A method table in game memory, read-only as an image's tables are.
    template <std::size_t N>
    GameAddress PlaceTable(const std::array<GameAddress, N>& table)
    {
        const GameAddress address = memory::Allocate(N * code::kMethodEntrySize, memory::kReadWrite);
        if (address == 0)
        {
            throw std::runtime_error("the simulated process is out of memory for a method table");
        }
        memory::WriteBytes(address, table.data(), N * code::kMethodEntrySize);
        memory::Protect(address, N * code::kMethodEntrySize, memory::kReadOnly);
        return address;
    }

    // An object of `size` bytes whose first field is `table`.
    inline GameAddress PlaceObject(GameAddress table, std::uint32_t size)
    {
        const GameAddress object = memory::Allocate(size, memory::kReadWrite);
        if (object == 0)
        {
            throw std::runtime_error("the simulated process is out of memory for an object");
        }
        memory::Write<GameAddress>(object, table);
        return object;
    }
}

#define VELMORA_COM_METHOD_(Interface, slot, name, result, ...)                                                     \
    template <>                                                                                                     \
    struct Method<Interface, slot>                                                                                  \
    {                                                                                                               \
        using Sig = ::host::Stdcall<result(GameAddress __VA_OPT__(, ) __VA_ARGS__)>;                                \
        static constexpr std::string_view kName = #name;                                                            \
    };
#define VELMORA_COM_SLOT_(slot, ...) slot,
#define VELMORA_COM_COUNT_(...) +1

// Describes an interface (a tag type `Interface` shown as `name`) from its
// X-macro `list`; `method` is a macro (slot, Name, Result, ...) that expands
// to VELMORA_COM_METHOD_(Interface, slot, Name, Result, ...). Used inside
// namespace host::sim::com.
#define VELMORA_COM_DESCRIBE(Interface, name, list, method)                                                         \
    struct Interface;                                                                                               \
    template <>                                                                                                     \
    struct Methods<Interface>                                                                                       \
    {                                                                                                               \
        static constexpr std::string_view kName = name;                                                             \
        static constexpr std::uint32_t kCount = 0 list(VELMORA_COM_COUNT_);                                         \
        static constexpr std::array<std::uint32_t, kCount> kSlots{list(VELMORA_COM_SLOT_)};                         \
        static_assert(SlotsInOrder(kSlots), "the methods must be listed in slot order");                            \
    };                                                                                                              \
    list(method)
