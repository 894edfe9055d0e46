/*
 * Replaces SA:MP's chat drawing and chat input with Dear ImGui windows, driven by hooks on SA:MP
 * functions. The add-entry hook feeds messages_, the draw hook runs Draw each frame, the page
 * hooks feed scroll_, the key hook opens the input on T, and the set-text hook copies SA:MP's edit
 * box into input_. Window messages reach OnWindowMessage through ChatWindowEntry, which handles
 * Enter and clicks outside the chat. A sent line goes into history_, then through ChatLayoutRepair
 * and client commands, and finally to SA:MP's command window edit box and its input processing.
 * Page size, timestamps and font size come from SA:MP's config, read on the first draw and again
 * after each settings command.
 */
#include "Client/Private/UI/ChatWindow.h"

#include "Client/Private/ChatCommands.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Paths.h"
#include "Client/Private/FontsManager.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/UI/Chat/ChatLayoutRepair.h"
#include "Client/Private/UI/Chat/KeyboardLayoutName.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/Clock.h"
#include "Host/Public/CodePage.h"
#include "Host/Public/ImGuiBackends.h"
#include "Host/Public/Input.h"
#include "Host/Public/Memory.h"
#include "Host/Public/WindowMessages.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace
{
    // Replaces a configured page size that is outside 1..kLargestPageSize.
    constexpr int kDefaultPageSize = 10;
    constexpr int kLargestPageSize = 20;
    // Pixels between two lines, below the line height.
    constexpr float kLineGap = 3.0f;
    // The margin around the chat, a share of the screen height.
    constexpr float kMarginShare = 0.02f;
    // How fast the opacity follows its target, per second.
    constexpr float kOpacitySpeed = 3.4f;
    constexpr float kLightModeOpacity = 0.45f;
    // The message area is as wide as this many "A" in the chat font.
    constexpr int kAreaWidthInA = 155;
    constexpr float kInputFontGrowth = 2.0f;
    constexpr float kInputWidthInY = 55.0f;
    constexpr float kFieldWidthInY = 52.0f;
    constexpr float kIndicatorWidthInY = 3.0f;
    // The scroll bar is margin / 2.7 wide and centred in the left margin. At a screen height of
    // 1080 the margin is 21.6 px and the bar is 8 px wide.
    constexpr float kScrollBarShare = 2.7f;

    // Packed Dear ImGui colours, with alpha in the top byte.
    constexpr ImU32 kTrackColour = 0xE6262626;
    constexpr ImU32 kThumbColour = 0xFF919191;
    constexpr ImU32 kOutlineColour = 0xFF4F4F4F;
    constexpr float kTrackRounding = 4.0f;
    constexpr float kInputRounding = 2.5f;
    constexpr float kOutlineThickness = 1.2f;
    constexpr ImVec4 kInputBackground(0.08f, 0.08f, 0.08f, 0.9f);

    constexpr std::int32_t kOpenKey = 84; // "T"
    constexpr std::uint32_t kEnterKey = 13;
    // The type SA:MP's chat log gets for the client's lines.
    constexpr std::int32_t kLogLineType = 4;
    // The byte of the command window's dialog cleared after it opens.
    constexpr std::uint32_t kDialogByteCleared = 19;

    constexpr const char* kPageSizeName = "pagesize";
    constexpr const char* kTimestampName = "timestamp";

    constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground;
    constexpr ImGuiWindowFlags kInputFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                             ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse;

    // A zero-terminated text in game memory for one call into SA:MP.
    class GameText
    {
    public:
        // Throws when allocation fails, so every GameText holds a nonzero address for the SA:MP
        // call.
        explicit GameText(std::string_view text) : address_(host::memory::AllocateText(text))
        {
            if (address_ == 0)
            {
                throw std::bad_alloc();
            }
        }
        ~GameText()
        {
            // Frees on scope exit, also when the SA:MP call in between throws.
            host::memory::Free(address_);
        }
        GameText(const GameText&) = delete;
        GameText& operator=(const GameText&) = delete;

        GameAddress Address() const noexcept
        {
            return address_;
        }

    private:
        GameAddress address_;
    };

    std::int32_t ReadConfig(GameAddress config, const char* name)
    {
        // SA:MP takes the key name as an address in game memory, so the name is copied there for
        // the duration of the call.
        const GameText text(name);
        return SAMP::Resolve(samp::functions::kConfigReadInt).Call(config, text.Address());
    }

    void WriteConfig(GameAddress config, const char* name, std::int32_t value)
    {
        const GameText text(name);
        SAMP::Resolve(samp::functions::kConfigWriteInt).Call(config, text.Address(), value, 0);
    }

    // The longest start of `text` that fits `bytes` without cutting a
    // character of UTF-8 in two.
    std::string_view FitUtf8(std::string_view text, std::size_t bytes)
    {
        if (text.size() <= bytes)
        {
            return text;
        }
        std::size_t end = bytes;
        // Checks the first byte left out. While it is a continuation byte (10xxxxxx), the cut
        // moves back. "aé" is 61 C3 A9, so fitting 2 bytes stops at A9, backs up to 1 and yields
        // "a".
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        {
            --end;
        }
        return text.substr(0, end);
    }

    bool Contains(const std::array<float, 4>& area, float x, float y)
    {
        // Half-open: a point on the right or bottom edge is outside.
        return x >= area[0] && y >= area[1] && x < area[2] && y < area[3];
    }

    std::array<float, 4> WindowArea()
    {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        return {min.x, min.y, min.x + size.x, min.y + size.y};
    }

    // Draws a text item where the cursor is, in `colour`, and notes it for
    // whoever watches what is drawn.
    void DrawText(std::string_view utf8, const ImVec4& colour)
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // GetColorU32 applies the current style alpha, so the colour noted includes the chat's
        // fading opacity.
        const ImU32 packed = ImGui::GetColorU32(colour);
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(utf8.data(), utf8.data() + utf8.size());
        ImGui::PopStyleColor();
        host::imgui_backends::NoteText(at.x, at.y, packed, utf8);
    }

    ImVec4 ToImGui(const ChatColour& colour)
    {
        return {colour.r, colour.g, colour.b, colour.a};
    }
}

// Where SA:MP's command window dialog's message handling enters the system.
struct ChatWindowEntry
{
    // SA:MP's own handler, which the call site called before; kept here so
    // that a message that comes while the chat window is not there still
    // reaches it.
    static inline std::atomic<GameAddress> sampHandler{0};

    // Runs inside host::boundary::Enter. It returns true when the chat window used the message,
    // and otherwise forwards the message to the handler saved in sampHandler.
    static bool VLM_THISCALL OnMessage(GameAddress dialog, GameAddress window, std::uint32_t message,
                                       std::uint32_t wParam, std::int32_t lParam)
    {
        return host::boundary::Enter([&] {
            if (Singleton<ChatWindow>::IsInitialized() &&
                Singleton<ChatWindow>::Get().OnWindowMessage(message, wParam, lParam))
            {
                return true;
            }
            return host::code::Call<samp::functions::MessageHandler>(sampHandler.load(), dialog, window, message,
                                                                     wParam, lParam);
        });
    }
};

void ChatWindow::Initialize()
{
    // Hooks go in first, then the commands, then the recall history is loaded from disk.
    InstallHooks();
    RegisterCommands();
    history_.Load(HistoryFile());
}

void ChatWindow::Terminate()
{
    // Every way in goes: a hook left in place would call into a chat window
    // that is gone.
    for (ChatHook* hook : {&drawHook_, &pageUpHook_, &pageDownHook_, &afterFieldHook_, &openInputHook_})
    {
        hook->Remove();
    }
    addEntryHook_.Remove();
    keyHandlerHook_.Remove();
    setTextHook_.Remove();
    // Points the call site back at SA:MP's handler, but only when InstallHooks captured one.
    if (const GameAddress handler = ChatWindowEntry::sampHandler.load(); handler != 0)
    {
        patch::WriteCall(SAMP::Resolve(samp::sites::kWindowMessageCall).address, handler);
    }
    ChatCommands& commands = Singleton<ChatCommands>::Get();
    // The same three names RegisterCommands registers.
    for (const char* name : {"pagesize", "fontsize", "timestamp"})
    {
        commands.Unregister(name);
    }
}

std::filesystem::path ChatWindow::HistoryFile()
{
    return Paths::GetAppDataDirectory() / "chat-recall.txt";
}

void ChatWindow::InstallHooks()
{
    addEntryHook_.SetTarget(SAMP::Resolve(samp::functions::kChatAddEntry));
    // The handler does not call the original. Every added entry goes through OnAddEntry.
    addEntryHook_.SetHandler([this](AddEntryHook::Original, GameAddress, std::int32_t, GameAddress text,
                                    GameAddress prefix, std::uint32_t colour, std::uint32_t) {
        OnAddEntry(text, prefix, colour);
    });

    drawHook_.SetTarget(SAMP::Resolve(samp::functions::kChatDraw));
    // SA:MP's own draw function is not called. OnDraw does the drawing instead.
    drawHook_.SetHandler([this](ChatHook::Original, GameAddress chatWindow) { OnDraw(chatWindow); });
    pageUpHook_.SetTarget(SAMP::Resolve(samp::functions::kChatPageUp));
    // With a page size of 10, Page Up steps back 8 lines and Page Down steps forward 10. Neither
    // handler calls SA:MP's own paging.
    pageUpHook_.SetHandler([this](ChatHook::Original, GameAddress) { scroll_.Step(-(pageSize_ - 2)); });
    pageDownHook_.SetTarget(SAMP::Resolve(samp::functions::kChatPageDown));
    pageDownHook_.SetHandler([this](ChatHook::Original, GameAddress) { scroll_.Step(pageSize_); });
    afterFieldHook_.SetTarget(SAMP::Resolve(samp::functions::kChatAfterFieldClear));
    afterFieldHook_.SetHandler([](ChatHook::Original original, GameAddress chatWindow) {
        // The original runs first, then the field is zeroed.
        original(chatWindow);
        SAMP::Resolve(samp::members::kChatWindowField).Write(chatWindow, 0);
    });
    openInputHook_.SetTarget(SAMP::Resolve(samp::functions::kCmdWindowOpen));
    openInputHook_.SetHandler([](ChatHook::Original original, GameAddress cmdWindow) {
        // After SA:MP opens the window, byte kDialogByteCleared of its dialog is set to 0, when a
        // dialog exists.
        original(cmdWindow);
        const GameAddress dialog = SAMP::Resolve(samp::members::kCmdWindowDialog).Read(cmdWindow);
        if (dialog != 0)
        {
            host::memory::Write<std::uint8_t>(dialog + kDialogByteCleared, 0);
        }
    });
    keyHandlerHook_.SetTarget(SAMP::Resolve(samp::functions::kCmdWindowKeyHandler));
    keyHandlerHook_.SetHandler(
        [this](KeyHandlerHook::Original original, std::int32_t virtualKey) { OnKey(original, virtualKey); });
    setTextHook_.SetTarget(SAMP::Resolve(samp::functions::kEditBoxSetText));
    setTextHook_.SetHandler([this](SetTextHook::Original original, GameAddress editBox, GameAddress text,
                                   bool selectAll) { OnSetText(original, editBox, text, selectAll); });

    for (ChatHook* hook : {&drawHook_, &pageUpHook_, &pageDownHook_, &afterFieldHook_, &openInputHook_})
    {
        hook->Install();
    }
    addEntryHook_.Install();
    keyHandlerHook_.Install();
    setTextHook_.Install();

    // The call site is redirected only when a call target can be read from it. The old target is
    // kept for forwarding in OnMessage and for restoring in Terminate.
    const auto site = SAMP::Resolve(samp::sites::kWindowMessageCall);
    if (const auto target = site.Target())
    {
        ChatWindowEntry::sampHandler = target->address;
        patch::WriteCall(site, &ChatWindowEntry::OnMessage);
    }
}

void ChatWindow::RegisterCommands()
{
    ChatCommands& commands = Singleton<ChatCommands>::Get();
    // "fontsize" and "timestamp" go to SA:MP's own handlers, and "pagesize" is handled here.
    commands.Register("pagesize", [this](const String& argument) { PageSizeCommand(argument); });
    commands.Register("fontsize", [this](const String& argument) {
        PassCommandToSamp(samp::functions::kChatFontSizeCommand, argument);
    });
    commands.Register("timestamp", [this](const String& argument) {
        PassCommandToSamp(samp::functions::kChatTimestampCommand, argument);
    });
}

void ChatWindow::OnInitialize()
{
    font_ = Singleton<FontsManager>::Get().GetFont("Chat");
}

void ChatWindow::AddMessage(std::uint32_t colour, const String& text)
{
    // Converted once, so SA:MP's log and the store receive the same UTF-8 bytes.
    const std::string utf8 = text.ToString(Encoding::Utf8);
    if (const GameAddress chatWindow = SAMP::ReadGlobal(samp::globals::kChatWindow); chatWindow != 0)
    {
        // The line is also recorded in SA:MP's chat log, with type kLogLineType and an empty
        // prefix, when the chat window global is set.
        const GameText line(utf8);
        const GameText prefix("");
        SAMP::Resolve(samp::functions::kChatRecordLine).Call(chatWindow, kLogLineType, line.Address(),
                                                             prefix.Address());
    }
    // Stamped with the local time at which the line arrived.
    messages_.Add(colour, utf8, ChatMessageStore::FormatTimestamp(host::clock::LocalNow()));
}

void ChatWindow::OnAddEntry(GameAddress text, GameAddress prefix, std::uint32_t colour)
{
    // Prefix first, then text, and either may be absent. With both null the message is an empty
    // line.
    std::string ansi = prefix != 0 ? host::memory::ReadText(prefix) : std::string();
    if (text != 0)
    {
        ansi += host::memory::ReadText(text);
    }
    AddMessage(colour, String(ansi, Encoding::Ansi));
}

void ChatWindow::ApplySettings()
{
    settingsApplied_ = true;
    if (const GameAddress config = SAMP::ReadGlobal(samp::globals::kConfigFile); config != 0)
    {
        // The config is read only when its global is set. Without it, pageSize_ and timestamps_
        // keep their values.
        pageSize_ = ReadConfig(config, kPageSizeName);
        // A page size outside 1 to 20 (a negative one too) has no layout.
        if (pageSize_ < 1 || pageSize_ > kLargestPageSize)
        {
            pageSize_ = kDefaultPageSize;
            WriteConfig(config, kPageSizeName, kDefaultPageSize);
        }
        // Any nonzero value turns timestamps on.
        timestamps_ = ReadConfig(config, kTimestampName) != 0;
    }
    // Font size comes from SA:MP whether or not a config exists.
    fontSize_ = static_cast<float>(SAMP::Resolve(samp::functions::kChatFontSize).Call());
}

void ChatWindow::PageSizeCommand(const String& argument)
{
    const std::string text = argument.ToString(Encoding::Utf8);
    // Leading blanks are skipped, and trailing text after the number is ignored. " 15" gives 15
    // and "12x" gives 12. An empty or blank argument, or "abc", fails with invalid_argument and
    // shows the usage notice. "0", "25" or a number too large for long long shows the range
    // notice.
    std::size_t start = text.find_first_not_of(" \t");
    start = start == std::string::npos ? text.size() : start;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error == std::errc::invalid_argument)
    {
        AddMessage(kNoticeColour, String(U" /pagesize [число]"));
        return;
    }
    if (error == std::errc::result_out_of_range || value < 1 || value > kLargestPageSize)
    {
        AddMessage(kNoticeColour, String(U" Введите число от 1 до 20"));
        return;
    }
    if (const GameAddress config = SAMP::ReadGlobal(samp::globals::kConfigFile); config != 0)
    {
        WriteConfig(config, kPageSizeName, static_cast<std::int32_t>(value));
    }
    // pageSize_ takes the new value only by re-reading the config here, so without a config global
    // the page size stays as it was.
    ApplySettings();
}

void ChatWindow::PassCommandToSamp(samp::Function<host::Cdecl<void(GameAddress)>> handler, const String& argument)
{
    // The argument is passed to SA:MP's handler in the ANSI code page. Settings are re-read
    // afterwards, so that the window picks up the font size and timestamp state as they stand
    // after the handler ran.
    const GameText text(argument.ToString(Encoding::Ansi));
    SAMP::Resolve(handler).Call(text.Address());
    ApplySettings();
}

void ChatWindow::OnKey(KeyHandlerHook::Original original, std::int32_t virtualKey)
{
    // T opens the input only when no game menu, no SA:MP dialog and no input is open. SA:MP's key
    // handler runs afterwards in every case.
    if (!SA::IsMenuOpen() && !SAMP::IsDialogOpen() && !IsInputOpen() && virtualKey == kOpenKey)
    {
        if (const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow); cmdWindow != 0)
        {
            SAMP::Resolve(samp::functions::kCmdWindowOpen).Call(cmdWindow);
        }
    }
    original(virtualKey);
}

void ChatWindow::OnSetText(SetTextHook::Original original, GameAddress editBox, GameAddress text, bool selectAll)
{
    const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow);
    // settingText_ skips the write Send makes itself, and only the command window's own edit box
    // is copied into input_.
    if (!settingText_ && cmdWindow != 0 && text != 0 &&
        editBox == SAMP::Resolve(samp::members::kCmdWindowEditBox).Read(cmdWindow))
    {
        SetInput(String(host::memory::ReadText(text), Encoding::Ansi).ToString(Encoding::Utf8));
        // DrawInput reloads the field when it takes focus in this frame, and Draw clears the flag
        // at the frame's end.
        textFromSamp_ = true;
    }
    original(editBox, text, selectAll);
}

bool ChatWindow::OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
{
    if (!IsInputOpen())
    {
        return false;
    }
    // Enter is handled on key up and consumed, so SA:MP's handler never sees it while the input is
    // open.
    if (message == host::wm::kKeyUp && wParam == kEnterKey)
    {
        SendInput();
        return true;
    }
    if (message == host::wm::kLeftButtonUp)
    {
        const auto position = static_cast<std::uint32_t>(lParam);
        // Coordinates are signed 16-bit halves of lParam. For example, 0x00C80064 gives x 100 and
        // y 200.
        const auto x = static_cast<float>(static_cast<std::int16_t>(position & 0xFFFF));
        const auto y = static_cast<float>(static_cast<std::int16_t>(position >> 16));
        // A click outside both areas drawn last frame closes the input. The click still goes on to
        // SA:MP, because the function returns false.
        if (!Contains(messageArea_, x, y) && !Contains(inputArea_, x, y))
        {
            CloseInput();
        }
    }
    return false;
}

bool ChatWindow::IsInputOpen() const
{
    return SAMP::IsChatInputOpen();
}

void ChatWindow::CloseInput() const
{
    if (const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow); cmdWindow != 0)
    {
        SAMP::Resolve(samp::functions::kCmdWindowClose).Call(cmdWindow);
    }
}

std::string ChatWindow::InputText() const
{
    return std::string(input_.data());
}

void ChatWindow::SetInput(std::string_view utf8)
{
    // The text is cut at a character boundary to kInputBytes, so the terminator lands at an index
    // of at most kInputBytes.
    const std::string_view fitted = FitUtf8(utf8, kInputBytes);
    std::memcpy(input_.data(), fitted.data(), fitted.size());
    input_[fitted.size()] = '\0';
    // A field being edited keeps its own copy of the text: it takes the new
    // one when it is drawn next.
    if (ImGui::GetCurrentContext() != nullptr && inputId_ != 0)
    {
        if (ImGuiInputTextState* state = ImGui::GetInputTextState(inputId_))
        {
            // Without the reload, an active field would keep showing its old text.
            state->ReloadUserBufAndMoveToEnd();
        }
    }
}

void ChatWindow::ReleaseField() const
{
    if (ImGui::GetCurrentContext() == nullptr || inputId_ == 0)
    {
        return;
    }
    // The field lets go of the keyboard, and its copy of the text does not
    // come back into the line when it is drawn next.
    if (ImGui::GetActiveID() == inputId_)
    {
        // Otherwise the field stays active and keeps taking keys while the input is closed.
        ImGui::ClearActiveID();
    }
    ImGuiContext& context = *ImGui::GetCurrentContext();
    if (context.InputTextDeactivatedState.ID == inputId_)
    {
        // Drops the state Dear ImGui keeps for a field that was just deactivated, which would
        // otherwise be applied to input_ on the next draw.
        context.InputTextDeactivatedState.ClearFreeMemory();
    }
}

void ChatWindow::SendInput()
{
    const std::string text = InputText();
    // An empty line only closes the input and is not added to history.
    if (text.empty())
    {
        CloseInput();
        return;
    }
    // History is saved and the field released and cleared before sending, so a failing send does
    // not leave the line in the input.
    history_.Push(text);
    SaveHistory();
    ReleaseField();
    SetInput("");
    Send(String(text, Encoding::Utf8).ToString(Encoding::Ansi));
}

void ChatWindow::SaveHistory() const
{
    // The history stays in memory and the line is sent whatever the disk says.
    try
    {
        history_.Save(HistoryFile());
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("Failed to save chat recall file: {}", e.what());
    }
}

void ChatWindow::Send(std::string_view ansiText)
{
    scroll_.JumpToBottom();
    // The repair comes first, so client commands and SA:MP both see a command typed in the Russian
    // layout in its repaired form.
    const std::string text = ChatLayoutRepair::Repair(ansiText);
    // A line taken by a client command only closes the input and never reaches SA:MP.
    if (Singleton<ChatCommands>::IsInitialized() && Singleton<ChatCommands>::Get().OfferTypedText(text))
    {
        CloseInput();
        return;
    }
    const GameAddress cmdWindow = SAMP::ReadGlobal(samp::globals::kCmdWindow);
    if (cmdWindow == 0)
    {
        return;
    }
    lastSent_ = text;
    // SA:MP sends what its command window's edit box holds. Setting it must
    // not come back into the input line.
    if (const GameAddress editBox = SAMP::Resolve(samp::members::kCmdWindowEditBox).Read(cmdWindow); editBox != 0)
    {
        const GameText line(text);
        // While this is set, the set-text hook does not copy SA:MP's edit box back into the input
        // line. The catch resets it before rethrowing, so the hook does not stay muted.
        settingText_ = true;
        try
        {
            SAMP::Resolve(samp::functions::kEditBoxSetText).Call(editBox, line.Address(), false);
        }
        catch (...)
        {
            settingText_ = false;
            throw;
        }
        settingText_ = false;
        // SA:MP processes the input only when the edit box was found and filled.
        SAMP::Resolve(samp::functions::kCmdWindowProcessInput).Call(cmdWindow);
    }
    CloseInput();
}

void ChatWindow::OnDraw(GameAddress chatWindow)
{
    if (const GameAddress object = SAMP::Resolve(samp::members::kChatWindowObject).Read(chatWindow); object != 0)
    {
        // Runs on every draw call, before the checks for whether Dear ImGui can draw.
        samp::chat_object_slots::kPrepare.Call(object, 0);
    }
    // Before the device is taken over, or outside a Dear ImGui frame, there
    // is nothing to draw with.
    if (font_ == nullptr || !Singleton<RenderingManager>::IsInitialized() ||
        !Singleton<RenderingManager>::Get().IsFrameBegun())
    {
        return;
    }
    Draw(chatWindow);
}

void ChatWindow::MoveOpacity(GameAddress chatWindow, bool open)
{
    if (open)
    {
        targetOpacity_ = 1.0f;
    }
    else
    {
        // Mode 0 hides the closed chat, mode 1 dims it to kLightModeOpacity, and any other mode
        // shows it fully.
        switch (SAMP::Resolve(samp::members::kChatWindowMode).Read(chatWindow))
        {
        case 0:
            targetOpacity_ = 0.0f;
            break;
        case 1:
            targetOpacity_ = kLightModeOpacity;
            break;
        default:
            targetOpacity_ = 1.0f;
            break;
        }
    }
    // Opacity moves linearly. At a DeltaTime of 0.016 the reach is about 0.054, so a fade from 0
    // to 1 takes about 19 frames.
    const float reach = kOpacitySpeed * ImGui::GetIO().DeltaTime;
    const float distance = targetOpacity_ - opacity_;
    opacity_ = std::abs(distance) <= reach ? targetOpacity_ : opacity_ + std::copysign(reach, distance);
}

void ChatWindow::Draw(GameAddress chatWindow)
{
    if (!settingsApplied_)
    {
        // Settings are read on the first draw. After that, only the settings commands re-read
        // them.
        ApplySettings();
    }
    const bool open = IsInputOpen();
    // When the input opens or closes, the focus flag is reset, so DrawInput focuses the field once
    // per opening.
    if (open != wasOpen_)
    {
        focused_ = false;
        wasOpen_ = open;
    }

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));

    // The message area is as wide as 155 "A" at the chat font size.
    const std::string measure(kAreaWidthInA, 'A');
    const ImVec2 size = font_->CalcTextSizeA(fontSize_, FLT_MAX, 0.0f, measure.c_str());
    Layout layout;
    layout.margin = kMarginShare * static_cast<float>(RenderingManager::ScreenHeight());
    layout.lineHeight = size.y;
    layout.width = size.x;
    // Ten lines of 16 px with nine 3 px gaps give an area height of 160 + 27 = 187 px.
    layout.areaHeight = static_cast<float>(pageSize_) * size.y + static_cast<float>(pageSize_ - 1) * kLineGap;
    const std::size_t count = messages_.Size();
    // Three lines of 16 px give a content height of 3 × 19 − 3 = 54 px. With no lines it is 0.
    layout.content = count == 0 ? 0.0f : static_cast<float>(count) * (size.y + kLineGap) - kLineGap;
    // The largest scroll offset. It is 0 while all content fits.
    layout.bottom = std::max(0.0f, layout.content - layout.areaHeight);
    MoveOpacity(chatWindow, open);

    DrawMessages(layout);
    // The scroll bar shows while the input is open, or while the view is scrolled up and the
    // closed chat is not hidden.
    if (open || (!scroll_.AtBottom() && targetOpacity_ != 0.0f))
    {
        DrawScrollBar(layout);
    }
    DrawInput(layout, open);

    // Cleared only after DrawInput has had its one frame to use it.
    textFromSamp_ = false;
    // Matches the five pushes at the start of the function.
    ImGui::PopStyleVar(5);
}

void ChatWindow::DrawMessages(const Layout& layout)
{
    const float lineStep = layout.lineHeight + kLineGap;
    const std::size_t count = messages_.Size();
    // Asked before Begin, because SetNextWindowScroll applies to the next window begun. nullopt
    // leaves the offset from the wheel in place.
    if (const auto offset = scroll_.Next(scrollOffset_, lineStep, count, layout.bottom, ImGui::GetIO().DeltaTime))
    {
        ImGui::SetNextWindowScroll(ImVec2(-1.0f, *offset));
    }
    // The content size gives Dear ImGui the full scroll range, even though only the lines in view
    // are placed.
    ImGui::SetNextWindowContentSize(ImVec2(0.0f, layout.content));
    ImGui::SetNextWindowPos(ImVec2(layout.margin, layout.margin));
    ImGui::SetNextWindowSize(ImVec2(layout.width, layout.areaHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity_);
    ImGui::PushFont(font_, fontSize_);
    if (ImGui::Begin("##chatwindow", nullptr, kAreaFlags))
    {
        // Read after Begin, so the offset includes any wheel movement. Settle and the next frame's
        // Next both use it.
        scrollOffset_ = ImGui::GetScrollY();
        scroll_.Settle(scrollOffset_, layout.bottom);
        // The lines in view, and one more for the one cut at the bottom.
        const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(scrollOffset_ / lineStep)));
        const std::size_t last = std::min(count, first + static_cast<std::size_t>(pageSize_) + 1);
        for (std::size_t i = first; i < last; ++i)
        {
            const ChatMessage& message = messages_[i];
            ImGui::SetCursorPos(ImVec2(0.0f, static_cast<float>(i) * lineStep));
            if (timestamps_)
            {
                // The timestamp takes the line's own colour, and each segment its code's colour.
                // SameLine with zero spacing joins them into one line.
                DrawText(message.timestamp + " ", ToImGui(message.colour));
                ImGui::SameLine(0.0f, 0.0f);
            }
            for (const ChatSegment& segment : message.segments)
            {
                DrawText(segment.text, ToImGui(segment.colour));
                ImGui::SameLine(0.0f, 0.0f);
            }
            ImGui::NewLine();
        }
        // Recorded for the click test in OnWindowMessage, and updated only when the window was
        // begun.
        messageArea_ = WindowArea();
    }
    ImGui::End();
    ImGui::PopFont();
    ImGui::PopStyleVar();
}

void ChatWindow::DrawScrollBar(const Layout& layout)
{
    const float width = layout.margin / kScrollBarShare;
    ImGui::SetNextWindowPos(ImVec2(layout.margin / 2.0f - width / 2.0f, layout.margin));
    ImGui::SetNextWindowSize(ImVec2(width, layout.areaHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity_);
    if (ImGui::Begin("##chatscrollbarwindow", nullptr, kAreaFlags | ImGuiWindowFlags_NoScrollWithMouse))
    {
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 max(min.x + width, min.y + layout.areaHeight);
        drawList->AddRectFilled(min, max, ImGui::GetColorU32(kTrackColour), kTrackRounding);

        // The thumb is the share of the lines in view, where the view is.
        const float visible = layout.content <= layout.areaHeight ? 1.0f : layout.areaHeight / layout.content;
        const float thumb = layout.areaHeight * visible;
        // At offset 0 the thumb sits at the top of the track, and at bottom it sits at the end.
        const float at = layout.bottom <= 0.0f ? 0.0f : std::clamp(scrollOffset_ / layout.bottom, 0.0f, 1.0f);
        const float top = min.y + (layout.areaHeight - thumb) * at;
        drawList->AddRectFilled(ImVec2(min.x, top), ImVec2(max.x, top + thumb), ImGui::GetColorU32(kThumbColour),
                                kTrackRounding);
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void ChatWindow::DrawInput(const Layout& layout, bool open)
{
    ImGui::PushFont(font_, fontSize_ + kInputFontGrowth);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8.0f, 8.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kInputRounding);
    // A closed input stays laid out but is fully transparent.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, open ? 1.0f : 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kInputBackground);

    const float letter = ImGui::CalcTextSize("Y").x;
    const float height = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
    // The input sits one line height below the message area.
    ImGui::SetNextWindowPos(ImVec2(layout.margin, layout.margin + layout.areaHeight + layout.lineHeight));
    ImGui::SetNextWindowSize(ImVec2(kInputWidthInY * letter, height));
    if (ImGui::Begin("##cmdwindow", nullptr, kInputFlags))
    {
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        ImGui::GetWindowDrawList()->AddRect(min, ImVec2(min.x + size.x, min.y + size.y), kOutlineColour,
                                            kInputRounding, 0, kOutlineThickness);

        // A closed input takes nothing; it is drawn fully transparent.
        if (!open)
        {
            ReleaseField();
        }
        ImGui::BeginDisabled(!open);
        if (open && !focused_)
        {
            // Focus is requested only until the first frame after opening, so the player can still
            // click elsewhere.
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::SetNextItemWidth(kFieldWidthInY * letter);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
        // The return value is not used. Sending happens on Enter's key-up in OnWindowMessage.
        ImGui::InputText("##chatinput", input_.data(), input_.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
                             ImGuiInputTextFlags_CallbackCharFilter,
                         &ChatWindow::OnInputEvent, this);
        ImGui::PopStyleColor();
        // Kept for SetInput and ReleaseField, which run outside this window's drawing.
        inputId_ = ImGui::GetItemID();
        if (open && !focused_)
        {
            focused_ = true;
            // What SA:MP put into the input replaces what the field was
            // editing.
            if (textFromSamp_ && ImGui::IsItemActive())
            {
                if (ImGuiInputTextState* state = ImGui::GetInputTextState(inputId_))
                {
                    state->ReloadUserBufAndMoveToEnd();
                }
            }
        }
        ImGui::EndDisabled();
        if (open)
        {
            const ImVec2 text(ImGui::GetItemRectMin().x + ImGui::GetStyle().FramePadding.x,
                              ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y);
            host::imgui_backends::NoteText(text.x, text.y, ImGui::GetColorU32(ImGuiCol_Text), input_.data());
        }

        // The layout name is centred in a slot three "Y" wide, to the right of the field.
        const std::string_view layout = KeyboardLayoutName(host::input::KeyboardLayout());
        const float indicator = ImGui::CalcTextSize(layout.data(), layout.data() + layout.size()).x;
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (kIndicatorWidthInY * letter - indicator) / 2.0f);
        ImGui::AlignTextToFramePadding();
        DrawText(layout, ImGui::GetStyleColorVec4(ImGuiCol_Text));
        // Recorded for the click test in OnWindowMessage.
        inputArea_ = WindowArea();
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    ImGui::PopFont();
}

int ChatWindow::OnInputEvent(ImGuiInputTextCallbackData* data)
{
    auto& chat = *static_cast<ChatWindow*>(data->UserData);
    if (!chat.IsInputOpen())
    {
        // While the input is closed, every character is rejected and history keys do nothing.
        return data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter ? 1 : 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter)
    {
        // A nonzero return makes Dear ImGui discard the character.
        return chat.AcceptsCharacter(static_cast<char16_t>(data->EventChar)) ? 0 : 1;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory)
    {
        return chat.OnHistoryKey(*data);
    }
    return 0;
}

int ChatWindow::OnHistoryKey(ImGuiInputTextCallbackData& data)
{
    std::optional<std::string> shown;
    if (data.EventKey == ImGuiKey_UpArrow)
    {
        // Up passes the current text to history_, and Down passes nothing. Either may return
        // nothing, which leaves the field unchanged.
        shown = history_.Up(std::string_view(data.Buf, static_cast<std::size_t>(data.BufTextLen)));
    }
    else if (data.EventKey == ImGuiKey_DownArrow)
    {
        shown = history_.Down();
    }
    if (shown)
    {
        // The recalled line is cut to the input buffer at a character boundary before it replaces
        // the field's text.
        const std::string_view fitted = FitUtf8(*shown, kInputBytes);
        data.DeleteChars(0, data.BufTextLen);
        data.InsertChars(0, fitted.data(), fitted.data() + fitted.size());
    }
    return 0;
}

bool ChatWindow::AcceptsCharacter(char16_t character) const
{
    // Only what SA:MP can send: a character of the ANSI code page...
    const std::u16string unit(1, character);
    // A character with no ANSI counterpart comes back different from the round trip and is
    // rejected.
    if (host::codepage::AnsiToWide(host::codepage::WideToAnsi(unit)) != unit)
    {
        return false;
    }
    // ...and no more than SA:MP's line holds. Dear ImGui's own copy of the
    // text is current while a frame types several characters.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(ImGui::GetActiveID());
    // Reads Dear ImGui's working text when the active field has one, and otherwise falls back to
    // input_.
    const std::string_view text = state != nullptr
                                      ? std::string_view(state->TextA.Data, static_cast<std::size_t>(state->TextLen))
                                      : std::string_view(input_.data());
    // The text before the new character must be shorter than kInputAnsiBytes in ANSI. One byte
    // under the limit accepts the character, and at the limit it is refused.
    return String(text, Encoding::Utf8).ToString(Encoding::Ansi).size() < kInputAnsiBytes;
}
