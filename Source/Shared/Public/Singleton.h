#pragma once

#include "Shared/Public/TypeName.h"

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace detail
{
    // Writes a Trace line about a singleton's lifecycle, but only while the
    // logger itself is initialised.
    void TraceSingletonLifecycle(std::string_view prefix, std::string_view typeName);
}

// Holds the one process-wide instance of a subsystem class. The instance is
// built in static storage on the first Initialize and never destroyed; a later
// Initialize after Terminate reuses the same object.
//
// T declares `friend class Singleton<T>;` and keeps its constructor,
// Initialize(...) and Terminate() private.
template <typename T>
class Singleton
{
public:
    template <typename... Args>
    static bool Initialize(Args&&... args)
    {
        if (initialized_)
        {
            throw std::runtime_error(std::string("Trying to reinitialize singleton of type ") +
                                     std::string(TypeName<T>()));
        }
        detail::TraceSingletonLifecycle("Initializing singleton of type ", TypeName<T>());
        initialized_ = true;
        if (!constructed_)
        {
            ::new (static_cast<void*>(storage_)) T();
            constructed_ = true;
        }
        Instance().Initialize(std::forward<Args>(args)...);
        return true;
    }

    static T& Get()
    {
        if (!initialized_)
        {
            throw std::runtime_error(std::string("Trying to access uninitialized singleton of type ") +
                                     std::string(TypeName<T>()));
        }
        return Instance();
    }

    static bool IsInitialized() noexcept
    {
        return initialized_;
    }

    static void Terminate()
    {
        if (!constructed_ || !initialized_)
        {
            return;
        }
        initialized_ = false;
        detail::TraceSingletonLifecycle("Terminating singleton ", TypeName<T>());
        Instance().Terminate();
    }

private:
    static T& Instance() noexcept
    {
        return *std::launder(reinterpret_cast<T*>(storage_));
    }

    alignas(T) static inline unsigned char storage_[sizeof(T)];
    static inline std::atomic<bool> constructed_{false};
    static inline std::atomic<bool> initialized_{false};
};
