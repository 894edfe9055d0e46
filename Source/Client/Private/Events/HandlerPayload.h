#pragma once

#include "Shared/Public/TypeName.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

// A subscriber's callable, type-erased, together with the name of the type it
// holds so that a mismatch can be reported. A callable the size of a
// std::function is kept inside the payload, so that reaching the handler of a
// subscription record costs no extra indirection.
class HandlerPayload
{
public:
    template <typename Callable>
    explicit HandlerPayload(Callable callable)
        : type_(TypeTag<Callable>()), typeName_(TypeName<Callable>()), manage_(&Manage<Callable>)
    {
        if constexpr (kInside<Callable>)
        {
            ::new (static_cast<void*>(storage_)) Callable(std::move(callable));
        }
        else
        {
            pointer_ = new Callable(std::move(callable));
        }
    }

    HandlerPayload(HandlerPayload&& other) noexcept
        : type_(other.type_), typeName_(other.typeName_), manage_(std::exchange(other.manage_, nullptr))
    {
        if (manage_ != nullptr)
        {
            manage_(Operation::MoveFrom, *this, &other);
        }
    }

    HandlerPayload(const HandlerPayload&) = delete;
    HandlerPayload& operator=(const HandlerPayload&) = delete;
    HandlerPayload& operator=(HandlerPayload&&) = delete;

    ~HandlerPayload()
    {
        if (manage_ != nullptr)
        {
            manage_(Operation::Destroy, *this, nullptr);
        }
    }

    // The held callable if it is exactly a Callable, otherwise null.
    template <typename Callable>
    const Callable* As() const noexcept
    {
        if (manage_ == nullptr || type_ != TypeTag<Callable>())
        {
            return nullptr;
        }
        return Held<Callable>(*this);
    }

    std::string_view TypeNameOfValue() const noexcept
    {
        return typeName_;
    }

private:
    enum class Operation
    {
        MoveFrom,
        Destroy,
    };

    static constexpr std::size_t kStorageSize = sizeof(std::function<void()>);

    template <typename Callable>
    static constexpr bool kInside = sizeof(Callable) <= kStorageSize &&
                                    alignof(Callable) <= alignof(std::max_align_t) &&
                                    std::is_nothrow_move_constructible_v<Callable>;

    // One address per callable type: the identity As() matches on.
    template <typename Callable>
    static const void* TypeTag() noexcept
    {
        static const char tag = 0;
        return &tag;
    }

    template <typename Callable>
    static Callable* Held(const HandlerPayload& payload) noexcept
    {
        if constexpr (kInside<Callable>)
        {
            return std::launder(reinterpret_cast<Callable*>(const_cast<unsigned char*>(payload.storage_)));
        }
        else
        {
            return static_cast<Callable*>(payload.pointer_);
        }
    }

    // Moves the callable of `from` (whose manager was taken over) into `self`,
    // or destroys the callable of `self`.
    template <typename Callable>
    static void Manage(Operation operation, HandlerPayload& self, HandlerPayload* from) noexcept
    {
        if (operation == Operation::MoveFrom)
        {
            if constexpr (kInside<Callable>)
            {
                Callable* source = Held<Callable>(*from);
                ::new (static_cast<void*>(self.storage_)) Callable(std::move(*source));
                source->~Callable();
            }
            else
            {
                self.pointer_ = std::exchange(from->pointer_, nullptr);
            }
            return;
        }
        if constexpr (kInside<Callable>)
        {
            Held<Callable>(self)->~Callable();
        }
        else
        {
            delete Held<Callable>(self);
        }
    }

    const void* type_;
    std::string_view typeName_;
    void (*manage_)(Operation, HandlerPayload&, HandlerPayload*) noexcept;
    union
    {
        alignas(std::max_align_t) unsigned char storage_[kStorageSize];
        void* pointer_;
    };
};
