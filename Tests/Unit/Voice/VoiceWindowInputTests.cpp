/*
 * Table-driven tests of VoiceWindowInput, which turns window messages into effects for the voice
 * window: push-to-talk presses and releases, choosing a new push-to-talk key, opening with F11,
 * closing with Escape, and placing the moved icon. Each case builds an input in a given state
 * through its public calls only. It then feeds one message, with a fixed answer to whether the
 * game leaves the keys free. Finally it compares both the returned Effects and the state read
 * back. Further tests check when the keys-free callback is asked, how choosing a key ends, and
 * what Reset returns.
 */
#include "Client/Private/Voice/VoiceWindowInput.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// How gtest shows the effects when a case fails.
void PrintTo(const VoiceWindowInput::Effects& effects, std::ostream* out)
{
    *out << "{consumed " << effects.consumed << ", iconPlaced " << effects.iconPlaced << ", newHotkey "
         << (effects.newHotkey ? std::to_string(*effects.newHotkey) : "-") << ", pushToTalk "
         << (effects.pushToTalk ? std::to_string(*effects.pushToTalk) : "-") << ", opened " << effects.opened
         << ", closed " << effects.closed << "}";
}

namespace
{
    using Effects = VoiceWindowInput::Effects;

    // Window message ids and key codes as Windows numbers them, passed straight to OnMessage as
    // its message and wParam.
    constexpr std::uint32_t kActivate = 0x0006;
    constexpr std::uint32_t kKillFocus = 0x0008;
    constexpr std::uint32_t kKeyDown = 256;
    constexpr std::uint32_t kKeyUp = 257;
    constexpr std::uint32_t kSysKeyDown = 260;
    constexpr std::uint32_t kSysKeyUp = 261;
    constexpr std::uint32_t kLeftDown = 513;
    constexpr std::uint32_t kLeftUp = 514;
    constexpr std::uint32_t kRightUp = 517;
    constexpr std::uint32_t kMouseMove = 512;
    constexpr std::uint32_t kExtraDown = 523;
    constexpr std::uint32_t kExtraUp = 524;
    // WM_XBUTTON's wParam names the button in its high word.
    constexpr std::uint32_t kButton1 = 1u << 16;
    // Button 2 sits in the same high word; the cases expect button 1 to be chosen as key 5 and
    // button 2 as key 6.
    constexpr std::uint32_t kButton2 = 2u << 16;

    constexpr std::uint32_t kZ = 90;
    constexpr std::uint32_t kX = 88;
    constexpr std::uint32_t kAlt = 18;
    constexpr std::uint32_t kEscape = 27;
    constexpr std::uint32_t kF11 = 122;

    // The observable state of an input, compared whole so each case checks every flag at once; the
    // defaults are a closed, idle window with Z as the hotkey.
    struct State
    {
        std::uint32_t hotkey = kZ;
        bool open = false;
        bool capturing = false;
        bool moving = false;

        bool operator==(const State&) const = default;
    };

    std::ostream& operator<<(std::ostream& out, const State& state)
    {
        return out << "{hotkey " << state.hotkey << ", open " << state.open << ", capturing " << state.capturing
                   << ", moving " << state.moving << "}";
    }

    // Builds an input in a given state only through public calls. StartMoving ends capturing, so a
    // state asking for both would come out moving only; none of the constants below asks for both.
    VoiceWindowInput Make(const State& state)
    {
        VoiceWindowInput input(state.hotkey);
        if (state.open)
        {
            // Opened the way the player opens it.
            input.OnMessage(kKeyUp, kF11, [] { return true; });
        }
        if (state.capturing)
        {
            input.ToggleCapturing();
        }
        if (state.moving)
        {
            input.StartMoving();
        }
        return input;
    }

    // Reads back the same four fields Make sets, so Make then Read gives back each State constant
    // unchanged.
    State Read(const VoiceWindowInput& input)
    {
        return State{input.Hotkey(), input.IsOpen(), input.IsCapturing(), input.IsMoving()};
    }

    // One row: the state to build, the keys-free answer, one message with its wParam, and the
    // expected effects and resulting state. Effects fields left out of the braces keep their
    // defaults, so {} means the message had no effect at all.
    struct Case
    {
        const char* what;
        State before;
        bool keysFree;
        std::uint32_t message;
        std::uint32_t wParam;
        Effects effects;
        State after;
    };

    constexpr State kIdle{};
    constexpr State kOpen{.open = true};
    constexpr State kCapturing{.open = true, .capturing = true};
    constexpr State kMoving{.open = true, .moving = true};
    // An extra mouse button as the hotkey: 5 is what choosing extra button 1 stores, as the
    // capture cases show.
    constexpr State kExtraHotkey{.hotkey = 5};

    // Two rules run through the rows. Releases are reported even when the keys are not free, so a
    // held key never sticks. Choosing a key goes ahead even when the keys are not free.
    const Case kCases[] = {
        // The icon's move.
        {"left button up places the icon", kMoving, true, kLeftUp, 0, {.consumed = true, .iconPlaced = true}, kOpen},
        {"left button down leaves it moving", kMoving, true, kLeftDown, 0, {}, kMoving},
        {"a key while moving still counts", kMoving, true, kKeyDown, kZ, {.pushToTalk = true}, kMoving},

        // Choosing the push-to-talk key.
        {"key down while choosing is taken", kCapturing, true, kKeyDown, kX, {.consumed = true}, kCapturing},
        {"system key down while choosing", kCapturing, true, kSysKeyDown, kAlt, {.consumed = true}, kCapturing},
        {"extra button down while choosing", kCapturing, true, kExtraDown, kButton1, {.consumed = true}, kCapturing},
        {"key up chooses the key", kCapturing, true, kKeyUp, kX,
         {.consumed = true, .newHotkey = kX, .pushToTalk = false}, {.hotkey = kX, .open = true}},
        {"system key up chooses the key", kCapturing, true, kSysKeyUp, kAlt,
         {.consumed = true, .newHotkey = kAlt, .pushToTalk = false}, {.hotkey = kAlt, .open = true}},
        {"even with the chat input open", kCapturing, false, kKeyUp, kX,
         {.consumed = true, .newHotkey = kX, .pushToTalk = false}, {.hotkey = kX, .open = true}},
        {"Escape keeps the old key and the window", kCapturing, true, kKeyUp, kEscape, {.consumed = true}, kOpen},
        {"extra button 1 is key 5", kCapturing, true, kExtraUp, kButton1,
         {.consumed = true, .newHotkey = 5, .pushToTalk = false}, {.hotkey = 5, .open = true}},
        {"extra button 2 is key 6", kCapturing, true, kExtraUp, kButton2,
         {.consumed = true, .newHotkey = 6, .pushToTalk = false}, {.hotkey = 6, .open = true}},
        {"an unknown extra button keeps the key", kCapturing, true, kExtraUp, 3u << 16, {.consumed = true}, kOpen},
        {"the left button cannot be chosen", kCapturing, true, kLeftUp, 0, {}, kCapturing},
        {"nor the right one", kCapturing, true, kRightUp, 0, {}, kCapturing},
        {"the mouse moving goes on", kCapturing, true, kMouseMove, 0, {}, kCapturing},

        // Push-to-talk.
        {"key down presses", kIdle, true, kKeyDown, kZ, {.pushToTalk = true}, kIdle},
        {"system key down presses", kIdle, true, kSysKeyDown, kZ, {.pushToTalk = true}, kIdle},
        {"key up releases", kIdle, true, kKeyUp, kZ, {.pushToTalk = false}, kIdle},
        {"system key up releases", kIdle, true, kSysKeyUp, kZ, {.pushToTalk = false}, kIdle},
        {"another key does nothing", kIdle, true, kKeyDown, kX, {}, kIdle},
        {"its extra button presses", kExtraHotkey, true, kExtraDown, kButton1, {.pushToTalk = true}, kExtraHotkey},
        {"and releases", kExtraHotkey, true, kExtraUp, kButton1, {.pushToTalk = false}, kExtraHotkey},
        {"the other extra button does nothing", kExtraHotkey, true, kExtraDown, kButton2, {}, kExtraHotkey},

        // Opening and closing.
        {"F11 up opens and goes on", kIdle, true, kKeyUp, kF11, {.opened = true}, kOpen},
        {"F11 down does not open", kIdle, true, kKeyDown, kF11, {}, kIdle},
        {"F11 on an open window does nothing", kOpen, true, kKeyUp, kF11, {}, kOpen},
        {"Escape up closes and is taken", kOpen, true, kKeyUp, kEscape, {.consumed = true, .closed = true}, kIdle},
        {"system Escape up does not close", kOpen, true, kSysKeyUp, kEscape, {}, kOpen},
        {"Escape on a closed window goes on", kIdle, true, kKeyUp, kEscape, {}, kIdle},

        // While the chat input, a dialog, the menu, the console or a server
        // interface has the keys.
        {"F11 does not open", kIdle, false, kKeyUp, kF11, {}, kIdle},
        {"Escape does not close", kOpen, false, kKeyUp, kEscape, {}, kOpen},
        {"the key does not press", kIdle, false, kKeyDown, kZ, {}, kIdle},
        {"its extra button does not press", kExtraHotkey, false, kExtraDown, kButton1, {}, kExtraHotkey},
        // A key pressed before the input opened must not stay pressed.
        {"letting go still releases", kIdle, false, kKeyUp, kZ, {.pushToTalk = false}, kIdle},
        {"so does the extra button", kExtraHotkey, false, kExtraUp, kButton1, {.pushToTalk = false}, kExtraHotkey},

        // The keyboard goes to another window: its release would never come.
        {"losing focus releases", kIdle, true, kKillFocus, 0, {.pushToTalk = false}, kIdle},
        {"deactivation releases", kIdle, true, kActivate, 0, {.pushToTalk = false}, kIdle},
        {"activation does nothing", kIdle, true, kActivate, 1, {}, kIdle},
    };

    // A fresh input for each row keeps one case from leaking state into the next; the row's text
    // labels any failure.
    TEST(VoiceWindowInput, EachMessageInEachState)
    {
        for (const Case& c : kCases)
        {
            VoiceWindowInput input = Make(c.before);
            // The lambda stands for the game's answer and returns the row's keysFree.
            const Effects effects = input.OnMessage(c.message, c.wParam, [&] { return c.keysFree; });
            EXPECT_EQ(effects, c.effects) << c.what;
            EXPECT_EQ(Read(input), c.after) << c.what;
        }
    }

    // Counts calls to the keys-free callback. Mouse moves, left and right buttons, focus loss and
    // one other message never ask. Each of the six key and extra-button messages asks exactly
    // once, giving six.
    TEST(VoiceWindowInput, TheGameIsAskedAboutTheKeysOnlyForKeysAndExtraButtons)
    {
        VoiceWindowInput input(kZ);
        int asked = 0;
        const auto keysFree = [&] {
            ++asked;
            return true;
        };
        for (const std::uint32_t message : {kMouseMove, kLeftDown, kLeftUp, kRightUp, kKillFocus, 0x102u})
        {
            input.OnMessage(message, 0, keysFree);
        }
        EXPECT_EQ(asked, 0);
        for (const std::uint32_t message : {kKeyDown, kKeyUp, kSysKeyDown, kSysKeyUp, kExtraDown, kExtraUp})
        {
            input.OnMessage(message, kX, keysFree);
        }
        EXPECT_EQ(asked, 6);
    }

    // Close while choosing a key ends the choice and returns true, and a second Close on the now
    // closed window returns false. StartMoving also ends the choice but leaves the window open.
    TEST(VoiceWindowInput, ChoosingAKeyEndsWithTheWindowOrTheIconsMove)
    {
        VoiceWindowInput input = Make(kCapturing);
        EXPECT_TRUE(input.Close());
        EXPECT_FALSE(input.IsCapturing());
        // The next key released is no choice any more.
        EXPECT_EQ(input.OnMessage(kKeyUp, kX, [] { return true; }), Effects{});
        // Z is still the hotkey because the release came after capturing had ended.
        EXPECT_EQ(input.Hotkey(), kZ);
        EXPECT_FALSE(input.Close());

        VoiceWindowInput moving = Make(kCapturing);
        moving.StartMoving();
        EXPECT_FALSE(moving.IsCapturing());
        EXPECT_TRUE(moving.IsOpen());
    }

    // Starts open, capturing, then moving. Reset closes, releases push-to-talk and clears every
    // flag back to kIdle; a second Reset still releases but reports no close.
    TEST(VoiceWindowInput, ResetClosesStopsAndReleases)
    {
        VoiceWindowInput input = Make(kCapturing);
        input.StartMoving();
        EXPECT_EQ(input.Reset(), (Effects{.pushToTalk = false, .closed = true}));
        EXPECT_EQ(Read(input), kIdle);
        // Nothing was open the second time.
        EXPECT_EQ(input.Reset(), (Effects{.pushToTalk = false}));
    }
}
