/*
 * Tests BrowserInput::Translate, which turns a window message with its wParam and lParam into an
 * optional engine event. It reads held keys, caps lock state and frame time from the simulated
 * Process. Each test builds its own BrowserInput. The state inside it (the last click per button
 * and the remembered position) carries across that test's Translate calls, so the order of calls
 * matters. Keys pressed in the simulated process are released again by the end of each test.
 */
#include "Client/Private/CEF/BrowserInput.h"

#include "Host/Public/WindowMessages.h"
#include "Host/Sim/World/Process.h"

#include <gtest/gtest.h>

namespace
{
    namespace browser = host::browser;
    namespace wm = host::wm;
    using host::sim::Process;

    std::int32_t Position(std::int32_t x, std::int32_t y)
    {
        // Packs a position the way lParam carries it: x in the low word, y in the high word. (100,
        // 50) becomes 0x00320064, and (-5, -7) becomes 0xFFF9FFFB, with each negative value kept
        // as a two's-complement word.
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF));
    }

    // Keys held in the simulated process for one test.
    class HeldKeys
    {
    public:
        explicit HeldKeys(std::initializer_list<std::uint32_t> keys) : keys_(keys)
        {
            for (std::uint32_t key : keys_)
            {
                Process::Current().SetKeyDown(key, true);
            }
        }
        // Releases every key, even when an assertion ends the test early, so held keys do not leak
        // into later tests.
        ~HeldKeys()
        {
            for (std::uint32_t key : keys_)
            {
                Process::Current().SetKeyDown(key, false);
            }
        }

    private:
        std::vector<std::uint32_t> keys_;
    };

    TEST(BrowserInput, MessagesBecomeTheEngineEventsOfTheirKind)
    {
        BrowserInput input;
        struct Case
        {
            std::uint32_t message;
            std::uint32_t wParam;
            BrowserInput::Kind kind;
        };
        const Case cases[] = {
            {wm::kKeyDown, 0x41, BrowserInput::Kind::Key},
            {wm::kSysKeyDown, 0x41, BrowserInput::Kind::Key},
            {wm::kKeyUp, 0x41, BrowserInput::Kind::Key},
            {wm::kChar, 'a', BrowserInput::Kind::Key},
            {wm::kSysChar, 'a', BrowserInput::Kind::Key},
            {wm::kMouseMove, 0, BrowserInput::Kind::MouseMove},
            {wm::kMouseLeave, 0, BrowserInput::Kind::MouseMove},
            {wm::kRightButtonDown, 0, BrowserInput::Kind::MouseClick},
            {wm::kMiddleButtonUp, 0, BrowserInput::Kind::MouseClick},
            {wm::kMouseWheel, 0, BrowserInput::Kind::MouseWheel},
        };
        for (const Case& item : cases)
        {
            // lParam 0 is enough here, since only the kind of event is checked.
            const std::optional<BrowserInput::Event> event = input.Translate(item.message, item.wParam, 0);
            ASSERT_TRUE(event) << item.message;
            EXPECT_EQ(event->kind, item.kind) << item.message;
        }
        // Messages with no engine event give an empty optional, not an event of some default kind.
        EXPECT_FALSE(input.Translate(wm::kActivate, 1, 0));
        EXPECT_FALSE(input.Translate(wm::kExtraButtonDown, 0, 0));
    }

    TEST(BrowserInput, KeysCarryTheirCodesAndSystemKeysAreNotMarked)
    {
        BrowserInput input;
        // In lParam 0x003E0001 the repeat count is 1 and the scan code is 0x3E. The whole value is
        // passed through unchanged as nativeKeyCode.
        const auto down = input.Translate(wm::kSysKeyDown, 0x73, 0x003E0001);
        EXPECT_EQ(down->key.type, browser::KeyEventType::RawKeyDown);
        EXPECT_EQ(down->key.windowsKeyCode, 0x73);
        EXPECT_EQ(down->key.nativeKeyCode, 0x003E0001);
        // Even WM_SYSKEYDOWN yields isSystemKey false.
        EXPECT_FALSE(down->key.isSystemKey);
        EXPECT_EQ(input.Translate(wm::kKeyUp, 0x73, 0)->key.type, browser::KeyEventType::KeyUp);

        // A character of the system's code page (1251 in the simulated
        // process: 0xE0 is Cyrillic small a).
        const auto typed = input.Translate(wm::kChar, 0xE0, 0);
        EXPECT_EQ(typed->key.type, browser::KeyEventType::Char);
        EXPECT_EQ(typed->key.character, u'а');
        EXPECT_EQ(typed->key.unmodifiedCharacter, u'а');
        // For a character, windowsKeyCode is the UTF-16 code 0x0430, not the byte 0xE0.
        EXPECT_EQ(typed->key.windowsKeyCode, 0x0430);
    }

    TEST(BrowserInput, ModifiersAndSidesOfTheKeysThatAreBoth)
    {
        BrowserInput input;
        {
            // Shift, control, alt and the left button are released again at the end of this block,
            // before the side checks below run with no keys held.
            HeldKeys held{host::vk::kShift, host::vk::kControl, host::vk::kMenu, host::vk::kLeftButton};
            const std::uint32_t flags = input.Translate(wm::kMouseMove, 0, 0)->mouse.modifiers;
            EXPECT_EQ(flags, browser::kEventFlagShiftDown | browser::kEventFlagControlDown | browser::kEventFlagAltDown |
                                 browser::kEventFlagLeftMouseButton);
        }
        // Scan code 0x36 is the right shift; the extended bit marks the right
        // control and alt.
        EXPECT_TRUE(input.Translate(wm::kKeyDown, host::vk::kShift, 0x00360001)->key.modifiers & browser::kEventFlagIsRight);
        // Scan code 0x2A, without the extended bit, is the left shift.
        EXPECT_TRUE(input.Translate(wm::kKeyDown, host::vk::kShift, 0x002A0001)->key.modifiers & browser::kEventFlagIsLeft);
        // In 0x011D0001, bit 24 (the extended bit) is set on scan code 0x1D, which makes it the
        // right control.
        EXPECT_TRUE(input.Translate(wm::kKeyUp, host::vk::kControl, 0x011D0001)->key.modifiers & browser::kEventFlagIsRight);
        EXPECT_TRUE(input.Translate(wm::kKeyUp, host::vk::kMenu, 0x00380001)->key.modifiers & browser::kEventFlagIsLeft);
        // The same lParam on a character message carries no side flag.
        EXPECT_FALSE(input.Translate(wm::kChar, host::vk::kShift, 0x00360001)->key.modifiers & browser::kEventFlagIsRight);

        // Caps lock counts while toggled on, not while held.
        Process::Current().SetKeyDown(host::vk::kCapital, true);
        // A single press and release toggles caps lock on; the second pair below toggles it off
        // again, so the flag follows the toggle, not the held state.
        Process::Current().SetKeyDown(host::vk::kCapital, false);
        EXPECT_TRUE(input.Translate(wm::kMouseMove, 0, 0)->mouse.modifiers & browser::kEventFlagCapsLockOn);
        Process::Current().SetKeyDown(host::vk::kCapital, true);
        Process::Current().SetKeyDown(host::vk::kCapital, false);
        EXPECT_FALSE(input.Translate(wm::kMouseMove, 0, 0)->mouse.modifiers & browser::kEventFlagCapsLockOn);
    }

    TEST(BrowserInput, ADoubleClickCountsTwoOnItsPressAndItsRelease)
    {
        BrowserInput input;
        // The first press at a spot counts 1, and so does its release.
        EXPECT_EQ(input.Translate(wm::kLeftButtonDown, 0, Position(100, 50))->clickCount, 1);
        EXPECT_EQ(input.Translate(wm::kLeftButtonUp, 0, Position(100, 50))->clickCount, 1);
        // One frame passes, which is still within the double-click time.
        Process::Current().AdvanceFrame();
        // (103, 46) is 3 pixels across and 4 down from the first press, near enough to count as
        // the same spot.
        const auto second = input.Translate(wm::kLeftButtonDouble, 0, Position(103, 46));
        EXPECT_EQ(second->clickCount, 2);
        EXPECT_EQ(second->button, browser::MouseButton::Left);
        EXPECT_FALSE(second->mouseUp);
        // The release after a double-click keeps count 2.
        const auto release = input.Translate(wm::kLeftButtonUp, 0, Position(103, 46));
        EXPECT_EQ(release->clickCount, 2);
        EXPECT_TRUE(release->mouseUp);

        // Too far: a new first click.
        EXPECT_EQ(input.Translate(wm::kLeftButtonDown, 0, Position(108, 46))->clickCount, 1);
        // Too late: a new first click.
        for (int i = 0; i < 40; ++i)
        {
            // Forty frames are past the double-click time. The next press lands on the same spot
            // as the previous one, (108, 46), yet counts 1.
            Process::Current().AdvanceFrame();
        }
        EXPECT_EQ(input.Translate(wm::kLeftButtonDown, 0, Position(108, 46))->clickCount, 1);
        // Each button counts its own; a release without a press counts 1.
        EXPECT_EQ(input.Translate(wm::kRightButtonDown, 0, Position(108, 46))->clickCount, 1);
        // A middle release at (1, 1) with no middle press before it counts 1.
        EXPECT_EQ(input.Translate(wm::kMiddleButtonUp, 0, Position(1, 1))->clickCount, 1);
    }

    TEST(BrowserInput, PositionsAreSignedWordsAndALeaveGoesWhereTheLastMoveWent)
    {
        BrowserInput input;
        const auto moved = input.Translate(wm::kMouseMove, 0, Position(-5, -7));
        EXPECT_EQ(moved->mouse.x, -5);
        EXPECT_EQ(moved->mouse.y, -7);
        // A leave message carries no position in its lParam (0 here), so it takes the remembered
        // one.
        input.RememberPosition(40, 30);
        const auto left = input.Translate(wm::kMouseLeave, 0, 0);
        EXPECT_TRUE(left->mouseLeave);
        EXPECT_EQ(left->mouse.x, 40);
        EXPECT_EQ(left->mouse.y, 30);
    }

    TEST(BrowserInput, WheelsGiveFortyInTheDirectionOfTheHighWord)
    {
        BrowserInput input;
        // A high word of 120 gives +40.
        const auto up = input.Translate(wm::kMouseWheel, 120u << 16, Position(9, 8));
        EXPECT_EQ(up->deltaY, 40);
        EXPECT_EQ(up->deltaX, 0);
        EXPECT_EQ(up->mouse.x, 9);
        // 0xFF88 is -120 as a signed word, which gives -40.
        EXPECT_EQ(input.Translate(wm::kMouseWheel, 0xFF88u << 16, 0)->deltaY, -40);
        const auto right = input.Translate(wm::kMouseHorizontalWheel, 120u << 16, 0);
        EXPECT_EQ(right->deltaX, 40);
        EXPECT_EQ(right->deltaY, 0);
        // A high word of 0 gives -40, the same as a downward turn.
        EXPECT_EQ(input.Translate(wm::kMouseWheel, 0, 0)->deltaY, -40);
    }
}
