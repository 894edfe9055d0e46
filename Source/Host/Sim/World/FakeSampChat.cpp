/*
 * Places SA:MP's chat window in the simulated samp.dll and gives its functions host bodies that
 * mostly write trace records. Define must run first: it stores the module every later resolve
 * uses, registers the entry, drawing and command functions and the chat object's methods and
 * table, then allocates the window and its inner object and publishes the window through the
 * chat-window global. Messages the simulation adds, and the handlers' notices, are routed through
 * the add-entry function's address, so a hook there sees them. window_ keeps the allocated window
 * while the global is cleared, which lets SetWindowExists restore it.
 */
#include "Host/Sim/World/FakeSampChat.h"

#include "Host/Public/CodePage.h"
#include "Host/Public/Memory.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/CodeRegistry.h"
#include "Host/Sim/World/FakeSampConfig.h"
#include "Host/Sim/World/FakeSampMessages.h"
#include "Host/Sim/World/GameMemory.h"
#include "Host/Sim/World/SampImageLayout.h"
#include "Host/Sim/World/WideText.h"
#include "Shared/Public/String.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // Large enough for the field at 0x63B2.
        constexpr std::size_t kChatWindowSize = 0x6400;
        // The inner object only needs its first word, the pointer to its method table.
        constexpr std::size_t kChatObjectSize = 0x40;
        // Mode 2 is full, so a new window starts fully shown.
        constexpr std::int32_t kFullMode = 2;

        // SA:MP's information lines: server messages and its own notices.
        constexpr std::int32_t kInfoType = 8;
        constexpr std::uint32_t kNoticeColour = 0xFF88AA62;
        // No prefix, so its colour is 0.
        constexpr std::uint32_t kNoPrefixColour = 0;

        // The font's size in points: a base and a step per "fontsize".
        constexpr std::int32_t kBaseFontSize = 20;
        // A "fontsize" of -3 gives 20 + 2 * -3 = 14 points, 0 gives 20 and 5 gives 30.
        constexpr std::int32_t kFontSizeStep = 2;
        constexpr std::int32_t kSmallestFontSize = -3;
        constexpr std::int32_t kLargestFontSize = 5;

        constexpr const char* kFontSizeName = "fontsize";
        constexpr const char* kTimestampName = "timestamp";

        using ObjectMethodSig = host::Thiscall<void(GameAddress)>;
        using PrepareSig = decltype(samp::chat_object_slots::kPrepare)::Sig;

        // ANSI text in game memory as UTF-8; a null pointer is no text.
        std::string AnsiText(GameAddress text)
        {
            // The add-entry function takes ANSI text, while the line-record function's text is
            // read as UTF-8 through Utf8Text.
            return text == 0 ? std::string() : ToUtf8(codepage::AnsiToWide(memory::ReadText(text)));
        }

        // Bytes in game memory taken as UTF-8, invalid sequences replaced.
        std::string Utf8Text(GameAddress text)
        {
            return text == 0 ? std::string() : String(memory::ReadText(text), Encoding::Utf8).ToString(Encoding::Utf8);
        }

        // A font size as the "fontsize" command takes it: a whole number
        // from -3 to 5, spaces around it allowed.
        std::optional<std::int32_t> FontSizeArgument(std::string_view text)
        {
            // Empty text or only spaces is no size.
            const std::size_t first = text.find_first_not_of(' ');
            if (first == std::string_view::npos)
            {
                return std::nullopt;
            }
            // Trims spaces on both ends, so "  +3 " becomes "+3" and then "3" below.
            text = text.substr(first, text.find_last_not_of(' ') - first + 1);
            // A sign of its own is allowed in front of the digits.
            if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9')
            {
                text.remove_prefix(1);
            }
            std::int32_t size = 0;
            // The whole trimmed text must be the number: "2x" stops early and "-4" is out of
            // range, both giving nothing.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
            if (error != std::errc() || end != text.data() + text.size() || size < kSmallestFontSize ||
                size > kLargestFontSize)
            {
                return std::nullopt;
            }
            return size;
        }
    }

    FakeSampChat& FakeSampChat::Instance()
    {
        static FakeSampChat chat;
        return chat;
    }

    void FakeSampChat::Define(const samp::Module& module)
    {
        // Stored first because each Define helper resolves its addresses through module_.
        module_ = module;
        DefineEntryFunctions();
        DefineDrawingFunctions();
        DefineCommands();
        DefineObjectMethods();

        window_ = AllocateObject(kChatWindowSize);
        samp::members::kChatWindowMode.Resolve(module).Write(window_, kFullMode);
        const GameAddress object = AllocateObject(kChatObjectSize);
        // The object's first word points at its method table in the image.
        memory::Write<GameAddress>(object, module.base + samp_image::kChatObjectTable);
        samp::members::kChatWindowObject.Resolve(module).Write(window_, object);
        // The global is written last, once the window and its object are complete.
        samp::globals::kChatWindow.Resolve(module).Write(window_);
    }

    void FakeSampChat::DefineEntryFunctions()
    {
        // The window argument is ignored; only the entry's fields are traced.
        DefineFunction(samp::functions::kChatAddEntry.Resolve(module_),
                       [](GameAddress, std::int32_t type, GameAddress text, GameAddress prefix, std::uint32_t colour,
                          std::uint32_t prefixColour) {
                           trace::Record({{"type", "samp_chat_entry"},
                                          {"entry_type", type},
                                          {"text", AnsiText(text)},
                                          {"prefix", AnsiText(prefix)},
                                          {"colour", colour},
                                          {"prefix_colour", prefixColour}});
                       });
        DefineFunction(samp::functions::kChatRecordLine.Resolve(module_),
                       [](GameAddress, std::int32_t type, GameAddress text, GameAddress prefix) {
                           trace::Record({{"type", "samp_chat_line"},
                                          {"entry_type", type},
                                          {"text", Utf8Text(text)},
                                          {"prefix", Utf8Text(prefix)}});
                       });
    }

    void FakeSampChat::DefineDrawingFunctions()
    {
        DefineFunction(samp::functions::kChatDraw.Resolve(module_),
                       [](GameAddress) { trace::Record({{"type", "samp_chat_draw"}}); });
        DefineFunction(samp::functions::kChatPageUp.Resolve(module_),
                       [](GameAddress) { trace::Record({{"type", "samp_chat_page"}, {"direction", "up"}}); });
        DefineFunction(samp::functions::kChatPageDown.Resolve(module_),
                       [](GameAddress) { trace::Record({{"type", "samp_chat_page"}, {"direction", "down"}}); });
        // SA:MP sets its flag at 0x63B2 here; whoever hooks the function
        // clears it afterwards.
        DefineFunction(samp::functions::kChatAfterFieldClear.Resolve(module_), [this](GameAddress window) {
            samp::members::kChatWindowField.Resolve(module_).Write(window, 1);
        });
        DefineFunction(samp::functions::kChatFontSize.Resolve(module_), [] {
            // The size follows the configuration's current "fontsize" value, read each time the
            // function is called.
            return kBaseFontSize + kFontSizeStep * FakeSampConfig::Instance().Value(kFontSizeName);
        });
    }

    void FakeSampChat::DefineCommands()
    {
        // Both handlers keep their setting in the configuration file, through
        // its functions, and tell the player in the chat.
        DefineFunction(samp::functions::kChatFontSizeCommand.Resolve(module_), [this](GameAddress argument) {
            // A null argument is read as empty text and so gets the range notice.
            const std::optional<std::int32_t> size =
                FontSizeArgument(argument == 0 ? std::string() : memory::ReadText(argument));
            if (!size)
            {
                // SA:MP finds its answer through the message's site.
                AddEntry(kInfoType, FakeSampMessages::Instance().Text(samp::message_sites::kFontSizeRange),
                         kNoticeColour);
                return;
            }
            // The name must be in game memory to pass it to SA:MP's configuration functions.
            const GameBytes name(kFontSizeName);
            const GameAddress config = samp::globals::kConfigFile.Resolve(module_).Read();
            // Writing through the function's address lets a hook on it see the change; no chat
            // notice follows a valid size.
            samp::functions::kConfigWriteInt.Resolve(module_).Call(config, name.Address(), *size, 0);
        });
        DefineFunction(samp::functions::kChatTimestampCommand.Resolve(module_), [this](GameAddress) {
            const GameBytes name(kTimestampName);
            const GameAddress config = samp::globals::kConfigFile.Resolve(module_).Read();
            // Toggles: a stored 0 writes 1 and announces "Timestamp on"; any other value writes 0.
            const bool on = samp::functions::kConfigReadInt.Resolve(module_).Call(config, name.Address()) == 0;
            samp::functions::kConfigWriteInt.Resolve(module_).Call(config, name.Address(), on ? 1 : 0, 0);
            AddEntry(kInfoType, on ? "Timestamp on" : "Timestamp off", kNoticeColour);
        });
    }

    void FakeSampChat::DefineObjectMethods()
    {
        // Every slot first gets a body that throws, so a call to a method the simulation does not
        // model fails loudly.
        for (std::uint32_t slot = 0; slot < samp_image::kChatObjectMethods; ++slot)
        {
            DefineFunction<ObjectMethodSig>(
                samp_image::MethodBody(module_.base, samp_image::kChatObjectCode, slot), [slot](GameAddress) {
                    throw std::logic_error(
                        fmt::format("SA:MP's chat object was called at method {}, which the simulation lacks", slot));
                });
        }
        // Defined after the loop, over the throwing body at the prepare slot's address.
        DefineFunction<PrepareSig>(
            samp_image::MethodBody(module_.base, samp_image::kChatObjectCode, samp::chat_object_slots::kPrepare.index),
            [](GameAddress, std::int32_t argument) {
                trace::Record({{"type", "samp_chat_prepare"}, {"argument", argument}});
            });
        // The table written here is the one the inner object's first word points at.
        samp_image::WriteMethodTable(module_.base, samp_image::kChatObjectTable, samp_image::kChatObjectCode,
                                     samp_image::kChatObjectMethods);
    }

    void FakeSampChat::RequireLoaded() const
    {
        // window_ stays 0 until Define has run.
        if (window_ == 0)
        {
            throw std::runtime_error("samp.dll is not loaded in the simulated process");
        }
    }

    GameAddress FakeSampChat::Window() const
    {
        // Read from the global, so it is 0 after SetWindowExists(false) even though window_
        // remains.
        return samp::globals::kChatWindow.Resolve(module_).Read();
    }

    void FakeSampChat::SetWindowExists(bool exists)
    {
        RequireLoaded();
        samp::globals::kChatWindow.Resolve(module_).Write(exists ? window_ : 0);
        trace::Record({{"type", "samp_chat_window"}, {"exists", exists}});
    }

    void FakeSampChat::SetMode(std::int32_t mode)
    {
        RequireLoaded();
        // The mode goes into the allocated window even while the global is cleared.
        samp::members::kChatWindowMode.Resolve(module_).Write(window_, mode);
        trace::Record({{"type", "chat_mode"}, {"mode", mode}});
    }

    void FakeSampChat::DrawInFrame() const
    {
        // Drawing skips silently instead of throwing, whether samp.dll is not loaded or the window
        // is not published.
        if (window_ == 0)
        {
            return;
        }
        const GameAddress window = Window();
        if (window == 0)
        {
            return;
        }
        // The field-setting function runs before the drawing in each frame.
        samp::functions::kChatAfterFieldClear.Resolve(module_).Call(window);
        samp::functions::kChatDraw.Resolve(module_).Call(window);
    }

    void FakeSampChat::AddServerMessage(const std::string& ansiText, std::uint32_t colour) const
    {
        RequireLoaded();
        AddEntry(kInfoType, ansiText, colour);
    }

    void FakeSampChat::AddOwnMessage(const std::string& ansiText) const
    {
        RequireLoaded();
        AddEntry(kInfoType, ansiText, kNoticeColour);
    }

    void FakeSampChat::AddEntry(std::int32_t type, std::string_view ansiText, std::uint32_t colour) const
    {
        // AddEntry does not check loading itself; the command handlers reach it only after Define.
        const GameAddress window = Window();
        if (window == 0)
        {
            // Without a chat window SA:MP has nowhere to add it.
            return;
        }
        // Text and an empty prefix are placed in game memory only for this call; the prefix is an
        // empty string, not a null pointer.
        const GameBytes text(ansiText);
        const GameBytes noPrefix(std::string_view(""));
        samp::functions::kChatAddEntry.Resolve(module_).Call(window, type, text.Address(), noPrefix.Address(), colour,
                                                            kNoPrefixColour);
    }
}
