#pragma once

#include "Shared/Public/TypeName.h"

#include <any>
#include <string_view>
#include <utility>

// A subscriber's callable, type-erased, together with the name of the type it
// holds so that a mismatch can be reported.
class HandlerPayload
{
public:
    template <typename Callable>
    explicit HandlerPayload(Callable callable)
        : value_(std::move(callable)), typeName_(TypeName<Callable>())
    {
    }

    // The held callable if it is exactly a Callable, otherwise null.
    template <typename Callable>
    const Callable* As() const noexcept
    {
        return std::any_cast<Callable>(&value_);
    }

    std::string_view TypeNameOfValue() const noexcept
    {
        return typeName_;
    }

private:
    std::any value_;
    std::string_view typeName_;
};
