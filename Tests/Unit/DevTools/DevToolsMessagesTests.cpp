/*
 * Checks how a MessageReader cuts a byte stream into NUL-terminated messages across any read
 * boundary, and how browser key and mouse events become DevTools Input parameter objects built as
 * nlohmann::json. Expected objects use the protocol's numbering: modifier bits Alt 1, Ctrl 2,
 * Shift 8, and key location 2 for a right-hand key.
 */
#include "Host/DevTools/InputEvents.h"
#include "Host/DevTools/MessageReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace browser = host::browser;
    using Json = nlohmann::json;

    TEST(MessageReader, SplitsAtNulBytesWhereverTheReadsEnd)
    {
        std::vector<std::string> messages;
        std::vector<std::size_t> dropped;
        // With 8 as the first argument, the 7-byte {"a":1} is delivered while the 10-byte run of
        // digits is dropped and reported only by its length.
        host::devtools::MessageReader reader(
            8, [&](std::string&& message) { messages.push_back(message); },
            [&](std::size_t length) { dropped.push_back(length); });
        // 29 bytes in all: {"a":1} and {} each NUL-ended (11 bytes, so the length is given because
        // a literal stops at its first NUL), ten digits and a NUL, ok and a NUL, then a 4-byte
        // tail with no NUL.
        const std::string stream = std::string("{\"a\":1}\0{}\0", 11) + "0123456789" + std::string("\0", 1) + "ok" +
                                   std::string("\0", 1) + "tail";
        // Every split point of the stream, fed in two reads.
        for (std::size_t split = 0; split <= stream.size(); ++split)
        {
            messages.clear();
            dropped.clear();
            // A new reader per split keeps bytes held back from the previous split out of this
            // one.
            host::devtools::MessageReader fresh(
                8, [&](std::string&& message) { messages.push_back(message); },
                [&](std::size_t length) { dropped.push_back(length); });
            // Splits 0 and 29 make one read empty. The others cut inside a message, at a NUL or
            // inside the dropped run, whose reported length must still be the whole 10.
            fresh.Feed(stream.data(), split);
            fresh.Feed(stream.data() + split, stream.size() - split);
            EXPECT_EQ(messages, (std::vector<std::string>{"{\"a\":1}", "{}", "ok"})) << split;
            EXPECT_EQ(dropped, (std::vector<std::size_t>{10})) << split;
            // The unterminated tail stays held, not delivered.
            EXPECT_EQ(fresh.Pending(), 4u);
        }
        // A zero-length read on a reader that never got data leaves nothing pending.
        reader.Feed("", 0);
        EXPECT_EQ(reader.Pending(), 0u);
    }

    TEST(InputEvents, KeysBecomeDispatchKeyEventParameters)
    {
        browser::KeyEvent down;
        down.type = browser::KeyEventType::RawKeyDown;
        down.windowsKeyCode = 0x1B;
        down.nativeKeyCode = 0x00010001;
        // Shift and Control give 8 + 2 = 10. 0x1B, the Windows virtual-key code for Escape,
        // becomes the key name, and the native code passes through unchanged.
        down.modifiers = browser::kEventFlagShiftDown | browser::kEventFlagControlDown;
        EXPECT_EQ(host::devtools::KeyEventParams(down), (Json{{"type", "rawKeyDown"},
                                                             {"modifiers", 10},
                                                             {"windowsVirtualKeyCode", 0x1B},
                                                             {"nativeVirtualKeyCode", 0x00010001},
                                                             {"isSystemKey", false},
                                                             {"key", "Escape"}}));

        browser::KeyEvent letter = down;
        letter.type = browser::KeyEventType::KeyUp;
        letter.windowsKeyCode = 'Q';
        // Neither flag has a protocol modifier bit, so modifiers is 0; the right-hand flag shows
        // as location 2 instead.
        letter.modifiers = browser::kEventFlagCapsLockOn | browser::kEventFlagIsRight;
        const Json up = host::devtools::KeyEventParams(letter);
        EXPECT_EQ(up["type"], "keyUp");
        EXPECT_EQ(up["key"], "Q");
        EXPECT_EQ(up["location"], 2);
        EXPECT_EQ(up["modifiers"], 0);

        browser::KeyEvent typed;
        typed.type = browser::KeyEventType::Char;
        // 0x0436 is the code point of ж, and the UTF-16 character reaches text, unmodifiedText and
        // key as UTF-8.
        typed.windowsKeyCode = 0x0436;
        typed.character = u'ж';
        typed.unmodifiedCharacter = u'ж';
        const Json character = host::devtools::KeyEventParams(typed);
        EXPECT_EQ(character["type"], "char");
        EXPECT_EQ(character["text"], "ж");
        EXPECT_EQ(character["unmodifiedText"], "ж");
        EXPECT_EQ(character["key"], "ж");
        // A lone high surrogate has no UTF-8 form, so text becomes U+FFFD, the replacement
        // character.
        typed.character = 0xD800;
        EXPECT_EQ(host::devtools::KeyEventParams(typed)["text"], "\xEF\xBF\xBD");
    }

    TEST(InputEvents, MouseEventsBecomeDispatchMouseEventParameters)
    {
        // The left-button flag becomes buttons 1 and Alt becomes modifier 1. A true third argument
        // makes a release, and the last one is the click count.
        browser::MouseEvent at{120, 45, browser::kEventFlagLeftMouseButton | browser::kEventFlagAltDown};
        const Json press = host::devtools::MouseClickParams(at, browser::MouseButton::Left, false, 2);
        EXPECT_EQ(press, (Json{{"type", "mousePressed"},
                              {"x", 120},
                              {"y", 45},
                              {"modifiers", 1},
                              {"buttons", 1},
                              {"button", "left"},
                              {"clickCount", 2}}));
        EXPECT_EQ(host::devtools::MouseClickParams(at, browser::MouseButton::Right, true, 1)["type"], "mouseReleased");
        EXPECT_EQ(host::devtools::MouseClickParams(at, browser::MouseButton::Middle, true, 1)["button"], "middle");

        // true sends the move at x -1 rather than at the event's position.
        const Json leave = host::devtools::MouseMoveParams(at, true);
        EXPECT_EQ(leave["type"], "mouseMoved");
        EXPECT_EQ(leave["x"], -1);
        EXPECT_EQ(host::devtools::MouseMoveParams(at, false)["x"], 120);

        // The engine's wheel up is the page's scroll up: a negative delta.
        const Json wheel = host::devtools::MouseWheelParams(at, 0, 40);
        EXPECT_EQ(wheel["type"], "mouseWheel");
        EXPECT_EQ(wheel["deltaY"], -40);
        EXPECT_EQ(wheel["deltaX"], 0);
    }
}
