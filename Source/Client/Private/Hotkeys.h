#pragma once

#include "Shared/Public/Singleton.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

// Single keys mapped to actions: most send a server command as if typed, and
// the first L and I presses show a hint.
class Hotkeys
{
    friend class Singleton<Hotkeys>;

public:
    // (handled, result) for the window procedure chain.
    std::pair<bool, std::int32_t> OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);

    static constexpr std::uint32_t kKeyB = 66;
    static constexpr std::uint32_t kKeyI = 73;
    static constexpr std::uint32_t kKeyK = 75;
    static constexpr std::uint32_t kKeyL = 76;

private:
    struct SwitchableHotkey;

    Hotkeys() = default;
    void Initialize();
    void Terminate() {}

    bool MayHandleKeys() const;
    bool OnSwitchableKey(const SwitchableHotkey& hotkey, bool& hintPending);
    void Toggle(const SwitchableHotkey& hotkey);
    bool OnHotkeysPanelKey();

    std::map<std::uint32_t, std::function<bool()>> actions_;
    bool lockHintPending_ = true;
    bool inventoryHintPending_ = true;
};
