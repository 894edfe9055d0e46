#pragma once

#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/UI/Chat/ChatInputHistory.h"
#include "Client/Private/UI/Chat/ChatMessageStore.h"
#include "Client/Private/UI/Chat/ChatScroll.h"
#include "Host/Public/GameAddress.h"
#include "Host/Public/SampDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"
#include "Shared/Public/String.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct ImFont;

// The game chat, drawn with Dear ImGui in place of SA:MP's: the messages with
// their embedded colours and timestamps, a scroll bar, and the input line
// with its history and keyboard-layout indicator. SA:MP keeps its settings,
// its command window and the sending; the chat window takes over SA:MP's
// chat functions and drives them. Everything runs on the game thread.
class ChatWindow : public IRenderingLayer
{
    friend class Singleton<ChatWindow>;

public:
    // The input line's room in bytes of UTF-8, without the terminating zero.
    static constexpr std::size_t kInputBytes = 720;
    // Typing stops when the text would take more bytes than this in ANSI.
    static constexpr std::size_t kInputAnsiBytes = 144;
    // The colour of the chat window's own notices (0xRRGGBB).
    static constexpr std::uint32_t kNoticeColour = 0x88AA62;

    // A new line of the chat: passed to SA:MP's chat log when SA:MP's chat
    // window exists, then stored and drawn.
    void AddMessage(std::uint32_t colour, const String& text);

    // Sends a line (ANSI) as the chat input does, without touching the
    // history: the layout repair, a client command or SA:MP's command window,
    // then the input closes and the view jumps to the bottom.
    void Send(std::string_view ansiText);

    // Reads the page size, the font size and the timestamps from SA:MP.
    void ApplySettings();

    const ChatMessageStore& Messages() const noexcept
    {
        return messages_;
    }
    int PageSize() const noexcept
    {
        return pageSize_;
    }
    const std::string& LastSent() const noexcept
    {
        return lastSent_;
    }

    // The history file in the client's local data folder.
    static std::filesystem::path HistoryFile();

    void OnInitialize() override;

private:
    using AddEntryHook = FunctionHook<decltype(samp::functions::kChatAddEntry)::Sig>;
    using ChatHook = FunctionHook<decltype(samp::functions::kChatDraw)::Sig>;
    using KeyHandlerHook = FunctionHook<decltype(samp::functions::kCmdWindowKeyHandler)::Sig>;
    using SetTextHook = FunctionHook<decltype(samp::functions::kEditBoxSetText)::Sig>;

    ChatWindow() = default;
    void Initialize();
    void Terminate();
    void InstallHooks();
    void RegisterCommands();

    // SA:MP's functions, taken over.
    void OnAddEntry(GameAddress text, GameAddress prefix, std::uint32_t colour);
    void OnDraw(GameAddress chatWindow);
    void OnKey(KeyHandlerHook::Original original, std::int32_t virtualKey);
    void OnSetText(SetTextHook::Original original, GameAddress editBox, GameAddress text, bool selectAll);
    // A window message on its way to SA:MP's command window: true when the
    // chat input took it.
    bool OnWindowMessage(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam);
    friend struct ChatWindowEntry;

    void PageSizeCommand(const String& argument);
    void PassCommandToSamp(samp::Function<host::Cdecl<void(GameAddress)>> handler, const String& argument);

    // Where the frame's parts lie, in pixels.
    struct Layout
    {
        float margin = 0.0f;
        float lineHeight = 0.0f;
        // The message area's width and height.
        float width = 0.0f;
        float areaHeight = 0.0f;
        // The height of all lines, and the largest scroll offset.
        float content = 0.0f;
        float bottom = 0.0f;
    };

    // The frame, from SA:MP's chat drawing.
    void Draw(GameAddress chatWindow);
    void DrawMessages(const Layout& layout);
    void DrawScrollBar(const Layout& layout);
    void DrawInput(const Layout& layout, bool open);
    void MoveOpacity(GameAddress chatWindow, bool open);

    // The input line.
    bool IsInputOpen() const;
    void CloseInput() const;
    void SendInput();
    std::string InputText() const;
    void SetInput(std::string_view utf8);
    void ReleaseField() const;
    static int OnInputEvent(struct ImGuiInputTextCallbackData* data);
    int OnHistoryKey(ImGuiInputTextCallbackData& data);
    bool AcceptsCharacter(char16_t character) const;
    void SaveHistory() const;

    AddEntryHook addEntryHook_;
    ChatHook drawHook_;
    ChatHook pageUpHook_;
    ChatHook pageDownHook_;
    ChatHook afterFieldHook_;
    ChatHook openInputHook_;
    KeyHandlerHook keyHandlerHook_;
    SetTextHook setTextHook_;
    ChatMessageStore messages_;
    ChatInputHistory history_;
    ChatScroll scroll_;
    std::array<char, kInputBytes + 1> input_{};
    std::string lastSent_;

    ImFont* font_ = nullptr;
    bool settingsApplied_ = false;
    int pageSize_ = 10;
    float fontSize_ = 0.0f;
    bool timestamps_ = false;

    float opacity_ = 0.0f;
    float targetOpacity_ = 0.0f;
    float scrollOffset_ = 0.0f;
    bool wasOpen_ = false;
    bool focused_ = false;
    bool textFromSamp_ = false;
    bool settingText_ = false;
    // Dear ImGui's id of the input field, once drawn.
    unsigned inputId_ = 0;

    // Screen rectangles of the last drawn frame: message area, input window.
    std::array<float, 4> messageArea_{};
    std::array<float, 4> inputArea_{};
};
