#pragma once

#include "Host/Public/GameAddress.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <atomic>
#include <cstdint>
#include <optional>

// The game's main window: whether it is active, and the first look at every
// window message through SA:MP's window procedure.
class GameWindow
{
    friend class Singleton<GameWindow>;

public:
    using WindowProcedureHook = FunctionHook<decltype(samp::functions::kWindowProcedure)::Sig>;

    bool IsActive() const noexcept
    {
        return active_;
    }

    // The handler of SA:MP's window procedure.
    std::int32_t OnWindowMessage(WindowProcedureHook::Original original, GameAddress window, std::uint32_t message,
                                 std::uint32_t wParam, std::int32_t lParam);

private:
    GameWindow() = default;
    void Initialize(GameAddress window);
    void Terminate() {}

    std::atomic<bool> active_{true};
    WindowProcedureHook windowProcedureHook_;
};
