#pragma once

#include "Host/Public/Code.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/GameFunction.h"
#include "Host/Public/Signature.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>

// Code of the simulated process: every function address maps to a C++
// callable registered with its signature.
namespace host::sim
{
    struct CodeEntry
    {
        const void* signatureId = nullptr;
        std::shared_ptr<const std::any> callable;
    };

    // Places a callable at a fixed address (the simulated game's and SA:MP's
    // own functions). Replaces what was there.
    void PlaceCode(GameAddress address, CodeEntry entry);

    // What is at `address`, if anything.
    std::optional<CodeEntry> CodeAt(GameAddress address);

    template <typename Sig>
    void DefineFunction(GameAddress address, std::function<typename Sig::Function> function)
    {
        PlaceCode(address, CodeEntry{SignatureId<Sig>(), std::make_shared<const std::any>(std::move(function))});
    }

    // Places the body of a described function at its address.
    template <typename Sig>
    void DefineFunction(const GameFunction<Sig>& function, std::function<typename Sig::Function> body)
    {
        DefineFunction<Sig>(function.address, std::move(body));
    }
}
