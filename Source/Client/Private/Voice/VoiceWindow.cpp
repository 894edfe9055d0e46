/*
 * Draws the voice chat's on-screen parts each frame and turns window messages into voice chat
 * changes. OnPostRender draws, in order, the list of players talking now at the screen's lower
 * right, the microphone icon and the settings window, and only between Activate and Deactivate
 * while the SA:MP build and player pool are known. Messages go through VoiceWindowInput, and Apply
 * carries out the Effects it returns: the push-to-talk flag, storing the key or icon place, and
 * the cursor. Every text drawn is also passed to the host backend through Note.
 */
#include "Client/Private/Voice/VoiceWindow.h"

#include "Client/Private/Compat/SAMPFUNCS/SampfuncsCompat.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/Players.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Client/Private/UI/HUD.h"
#include "Client/Private/UI/KeyName.h"
#include "Client/Private/UI/ServerInterface.h"
#include "Client/Private/UI/UserInterface.h"
#include "Client/Private/Voice/VoiceClock.h"
#include "Client/Private/Voice/VoicePlayerSettings.h"
#include "Client/Private/Voice/VoicePlayers.h"
#include "Client/Private/Voice/VoiceTalkers.h"
#include "Client/Private/Voice/VoiceWindowSettings.h"
#include "Host/Public/ImGuiBackends.h"
#include "Host/Public/SampDescriptors.h"

#include <imgui.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace
{
    // Indexed by the Texture enum, so the order must stay microphone, active, muted, speaker, with
    // as many entries as kTextureCount.
    constexpr std::array<std::string_view, 4> kTextureFiles = {"mic.png", "mic_active.png", "mic_muted.png",
                                                               "speaker.png"};

    // The talking list's distance from the screen's edges, a share of the
    // screen's height.
    constexpr float kTalkingListMargin = 0.006f;
    // Pixels between a row's speaker and its text, and added to each row.
    constexpr float kSpeakerGap = 4.0f;
    constexpr float kRowGrowth = 2.0f;
    constexpr ImU32 kWhite = IM_COL32_WHITE;

    // Set with ImGuiCond_Always every frame, which is why the window also takes NoResize.
    constexpr ImVec2 kWindowSize(600.0f, 700.0f);
    constexpr const char* kWindowTitle = "Voice chat";
    constexpr ImGuiWindowFlags kWindowFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
    // The largest volume a slider shows, in percent.
    constexpr float kMostPercent = voice_window_settings::kMostPercent;
    // What the name column is as wide as: a long nickname of SA:MP's 24
    // characters.
    constexpr const char* kReferenceNickname = "Aleksandr_Konstantinovic";
    constexpr std::uint32_t kChatWhite = 0xFFFFFF;

    // The texts, exactly as the player sees them.
    constexpr const char* kEscapeHint = "ESC чтобы закрыть";
    constexpr const char* kCaptureVolumeLabel = "Громкость микрофона";
    constexpr const char* kPlaybackVolumeLabel = "Громкость наушников";
    constexpr const char* kVolumeFormat = "%.f%%";
    constexpr const char* kChoosingKey = "Выберите клавишу...";
    constexpr const char* kHotkeyLabel = "Горячая клавиша микрофона";
    constexpr const char* kMoveIcon = "Переместить иконку";
    // Held as UTF-32 and turned into the chat's text by String only when a move starts.
    constexpr std::u32string_view kMoveHint = U"Нажмите ЛКМ чтобы применить";
    constexpr const char* kPlayersHeading = "Игроки";
    constexpr const char* kPlayersRegion = "vc_players_settings";
    constexpr const char* kPlayerVolumeFormat = "Громкость: %.f%%";
    constexpr const char* kMute = "Mute";
    constexpr const char* kUnmute = "Unmute";

    ImVec2 Add(const ImVec2& a, const ImVec2& b)
    {
        return {a.x + b.x, a.y + b.y};
    }

    // Notes a text drawn at `at` for whoever watches what is drawn.
    void Note(const ImVec2& at, ImU32 colour, std::string_view text)
    {
        host::imgui_backends::NoteText(at.x, at.y, colour, text);
    }

    // Notes the label of the item just drawn, which starts at its frame
    // padding.
    void NoteItemLabel(std::string_view text)
    {
        Note(Add(ImGui::GetItemRectMin(), ImGui::GetStyle().FramePadding), ImGui::GetColorU32(ImGuiCol_Text), text);
    }

    // Takes a begin and end pointer, so the view need not end with a zero byte and a '%' in a
    // nickname is never read as a format.
    void Text(std::string_view text)
    {
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        // A text item is as large as its text.
        Note(ImGui::GetItemRectMin(), ImGui::GetColorU32(ImGuiCol_Text), text);
    }

    // For example, in a 600-pixel window a 120-pixel text starts at x = (600 - 120) / 2 = 240.
    void CentredText(std::string_view text)
    {
        const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - width) / 2.0f);
        Text(text);
    }

    // A volume slider in percent; true when the player moved it. A value
    // typed in is held to the slider's range too.
    bool PercentSlider(const char* label, float& percent, const char* format)
    {
        // AlwaysClamp also holds a Ctrl+click typed value to 0-200; the setters clamp again.
        return ImGui::SliderFloat(label, &percent, 0.0f, kMostPercent, format, ImGuiSliderFlags_AlwaysClamp);
    }

    // A slider with its label beside it, together as wide as the window.
    bool LabelledPercentSlider(const char* label, float& percent)
    {
        // The slider's width leaves room for the label ImGui draws to its right: with 560 pixels
        // free, a 150-pixel label and 4 pixels of inner spacing, the slider gets 406.
        const float labelWidth = ImGui::CalcTextSize(label, nullptr, true).x;
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - labelWidth - ImGui::GetStyle().ItemInnerSpacing.x);
        return PercentSlider(label, percent, kVolumeFormat);
    }

    // The slider's label, drawn right of its frame.
    void NoteSliderLabel(std::string_view label)
    {
        // The item's rectangle spans the frame and the label, so the label starts its own width
        // left of the rectangle's right end.
        const float width = ImGui::CalcTextSize(label.data(), label.data() + label.size()).x;
        Note(ImVec2(ImGui::GetItemRectMax().x - width, ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y),
             ImGui::GetColorU32(ImGuiCol_Text), label);
    }

    // Width that fits the text plus frame padding on both sides; the rows size their mute button
    // from the Unmute text, so the button keeps one width in both states.
    float ButtonWidth(const char* text)
    {
        return ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    }

    ImTextureRef TextureRef(GameAddress texture)
    {
        return ImTextureRef(static_cast<ImTextureID>(host::imgui_backends::TextureId(texture)));
    }

    UserInterface* Interface()
    {
        // Null before the UserInterface exists, and Apply then skips the cursor.
        return Singleton<UserInterface>::IsInitialized() ? &Singleton<UserInterface>::Get() : nullptr;
    }
}

VoiceWindow::VoiceWindow(Voice voice) : voice_(std::move(voice))
{
}

void VoiceWindow::Activate()
{
    // The hotkey is stored as a signed integer and read back as unsigned.
    Singleton<Settings>::Get().Read([this](const Settings::Values& values) {
        input_.SetHotkey(static_cast<std::uint32_t>(values.voiceHotkey));
        iconX_ = values.iconX;
        iconY_ = values.iconY;
    });
    active_ = true;
}

void VoiceWindow::Deactivate()
{
    if (!active_)
    {
        return;
    }
    // Reset ends push-to-talk, stops a move and closes the window, so Apply releases the cursor
    // only if it was open; an unfinished move sets no iconPlaced, so its place is not stored.
    Apply(input_.Reset());
    active_ = false;
}

bool VoiceWindow::HandleMessage(std::uint32_t message, std::uint32_t wParam)
{
    if (!active_)
    {
        return false;
    }
    // KeysFree is called by the input only for key and extra-button messages that get past
    // capturing.
    const VoiceWindowInput::Effects effects = input_.OnMessage(message, wParam, &VoiceWindow::KeysFree);
    Apply(effects);
    return effects.consumed;
}

// Each effect is applied on its own; one message can both end push-to-talk and store a new key.
void VoiceWindow::Apply(const VoiceWindowInput::Effects& effects)
{
    if (effects.pushToTalk)
    {
        voice_.pushToTalk = *effects.pushToTalk;
    }
    if (effects.newHotkey)
    {
        voice_window_settings::StoreHotkey(*effects.newHotkey);
    }
    if (effects.iconPlaced)
    {
        voice_window_settings::StoreIconPosition(iconX_, iconY_);
    }
    if (UserInterface* ui = Interface())
    {
        if (effects.opened)
        {
            ui->RequestCursor(kCursorHolder);
        }
        if (effects.closed)
        {
            ui->ReleaseCursor(kCursorHolder);
        }
    }
}

bool VoiceWindow::KeysFree()
{
    // F11, Escape and the hotkey are ignored while the game's menu, the chat input, a dialog, the
    // SAMPFUNCS console or the server's interface has the keys; each optional singleton is checked
    // before use.
    if (SA::IsMenuOpen() || SAMP::IsChatInputOpen() || SAMP::IsDialogOpen())
    {
        return false;
    }
    if (Singleton<SampfuncsCompat>::IsInitialized() && Singleton<SampfuncsCompat>::Get().IsConsoleOpened())
    {
        return false;
    }
    return !(Singleton<ServerInterface>::IsInitialized() && Singleton<ServerInterface>::Get().IsOpen());
}

void VoiceWindow::OnInitialize()
{
    // The path is passed as UTF-16 so non-ASCII folders load.
    const std::filesystem::path folder = Paths::GetAssetsDirectory() / "images" / "voicechat";
    const RenderingManager& rendering = Singleton<RenderingManager>::Get();
    for (std::size_t i = 0; i < kTextureCount; ++i)
    {
        // A picture that cannot be loaded leaves its texture empty: nothing
        // is drawn in its place.
        textures_[i] = rendering.CreateTextureFromFile((folder / kTextureFiles[i]).u16string());
    }
}

void VoiceWindow::OnPostRender()
{
    // Nothing is drawn while the build index is negative or the player pool address is zero.
    if (!active_ || SAMP::BuildIndex() < 0 || samp_players::PlayerPool() == 0)
    {
        return;
    }
    const ImVec2 screen(static_cast<float>(RenderingManager::ScreenWidth()),
                        static_cast<float>(RenderingManager::ScreenHeight()));
    // The icon is drawn before the window so a move updates the place in the same frame.
    DrawTalkingList(screen);
    DrawIcon(screen);
    DrawWindow(screen);
}

void VoiceWindow::DrawTalkingList(const ImVec2& screen) const
{
    const std::vector<VoiceTalker> talkers = TalkingPlayers(voice_.players, VoiceClock::now());
    if (talkers.empty())
    {
        return;
    }
    ImDrawList* list = ImGui::GetForegroundDrawList();
    const float margin = kTalkingListMargin * screen.y;
    // Row height is a sample text's height plus 2 pixels: a 13-pixel font gives 15.
    const float rowHeight = ImGui::CalcTextSize("Abcdefgh").y + kRowGrowth;
    // Rows stack upward, the first talker lowest: on a 1000-pixel screen the margin is 6, so the
    // first row's top is 994 - 15 = 979 and the next 964.
    float bottom = screen.y - margin;
    for (const VoiceTalker& talker : talkers)
    {
        const std::string text = fmt::format("{} [{}]", talker.nickname, talker.id);
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        const ImVec2 at(screen.x - margin - size.x, bottom - rowHeight);
        list->AddText(at, kWhite, text.c_str());
        Note(at, kWhite, text);
        // The speaker is a square as tall as the text, ending 4 pixels left of it.
        if (const GameAddress speaker = textures_[kSpeaker]; speaker != 0)
        {
            const float right = at.x - kSpeakerGap;
            list->AddImage(TextureRef(speaker), ImVec2(right - size.y, at.y), ImVec2(right, at.y + size.y));
        }
        bottom -= rowHeight;
    }
}

bool VoiceWindow::ShowsIcon()
{
    // With no HUD object the icon is not held back by it.
    const bool hudShown = !Singleton<HUD>::IsInitialized() || Singleton<HUD>::Get().IsShown();
    if (!hudShown || !SA::IsPlaying())
    {
        return false;
    }
    const GameAddress chatWindow = SAMP::ReadGlobal(samp::globals::kChatWindow);
    // The icon shows only while SA:MP's chat window exists and its mode value is not zero.
    return chatWindow != 0 && SAMP::Resolve(samp::members::kChatWindowMode).Read(chatWindow) != 0;
}

void VoiceWindow::DrawIcon(const ImVec2& screen)
{
    // The icon's corner sits up and left of the mouse while it moves. Where
    // the mouse is not known the icon stays where it was.
    if (input_.IsMoving() && ImGui::IsMousePosValid() && screen.x > 0.0f && screen.y > 0.0f)
    {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // Stored as fractions so the place survives a change of resolution: the mouse at (700,
        // 400) on 1920x1080 gives (640/1920, 340/1080), about (0.333, 0.315).
        iconX_ = (mouse.x - kIconSize) / screen.x;
        iconY_ = (mouse.y - kIconSize) / screen.y;
    }
    if (!ShowsIcon())
    {
        return;
    }
    // Muted unless maySpeak allows speaking; active while push-to-talk is held.
    Texture texture = kMicrophoneMuted;
    if (voice_.maySpeak())
    {
        texture = voice_.pushToTalk ? kMicrophoneActive : kMicrophone;
    }
    if (textures_[texture] == 0)
    {
        return;
    }
    const ImVec2 at(iconX_ * screen.x, iconY_ * screen.y);
    // The background list puts the icon under every ImGui window.
    ImGui::GetBackgroundDrawList()->AddImage(TextureRef(textures_[texture]), at,
                                             ImVec2(at.x + kIconSize, at.y + kIconSize));
}

void VoiceWindow::DrawWindow(const ImVec2& screen)
{
    // The window hides during a move so the left click that places the icon reaches the screen.
    if (!input_.IsOpen() || input_.IsMoving())
    {
        return;
    }
    ImGui::SetNextWindowSize(kWindowSize, ImGuiCond_Always);
    // Centred only the first time; after that the player may drag it.
    ImGui::SetNextWindowPos(ImVec2(screen.x / 2.0f, screen.y / 2.0f), ImGuiCond_Once, ImVec2(0.5f, 0.5f));
    bool open = true;
    if (ImGui::Begin(kWindowTitle, &open, kWindowFlags))
    {
        CentredText(kEscapeHint);

        // Volumes are kept as gains, 1.0 showing as 100%.
        float capture = voice_.captureVolume * 100.0f;
        if (LabelledPercentSlider(kCaptureVolumeLabel, capture))
        {
            voice_window_settings::SetCaptureVolume(voice_.captureVolume, capture);
        }
        NoteSliderLabel(kCaptureVolumeLabel);
        float playback = voice_.playbackVolume * 100.0f;
        if (LabelledPercentSlider(kPlaybackVolumeLabel, playback))
        {
            voice_window_settings::SetPlaybackVolume(voice_.playbackVolume, playback);
        }
        NoteSliderLabel(kPlaybackVolumeLabel);

        DrawHotkey();

        if (ImGui::Button(kMoveIcon))
        {
            input_.StartMoving();
            if (Singleton<ChatWindow>::IsInitialized())
            {
                Singleton<ChatWindow>::Get().AddMessage(kChatWhite, String(kMoveHint));
            }
        }
        NoteItemLabel(kMoveIcon);

        ImGui::Separator();
        CentredText(kPlayersHeading);
        DrawPlayers();
    }
    // End is called whatever Begin returned, as ImGui requires.
    ImGui::End();
    // The title bar's close button.
    if (!open && input_.Close())
    {
        // Close answers true only when the window was open, so the cursor is released once.
        Apply(VoiceWindowInput::Effects{.closed = true});
    }
}

void VoiceWindow::DrawHotkey()
{
    const std::string name = input_.IsCapturing() ? std::string(kChoosingKey) : KeyName(input_.Hotkey());
    // The "##vchotkey" ID keeps the button the same widget while its label switches between the
    // key name and the prompt.
    if (ImGui::Button((name + "##vchotkey").c_str(), ImVec2(ButtonWidth(name.c_str()), 0.0f)))
    {
        // A second click cancels; otherwise the input takes the next key released as the new
        // hotkey.
        input_.ToggleCapturing();
    }
    NoteItemLabel(name);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    Text(kHotkeyLabel);
}

void VoiceWindow::DrawPlayers()
{
    // EndChild is needed even when BeginChild returns false; the zero size fills the rest of the
    // window.
    if (!ImGui::BeginChild(kPlayersRegion, ImVec2(0.0f, 0.0f), ImGuiChildFlags_Borders))
    {
        ImGui::EndChild();
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float column = ImGui::CalcTextSize(kReferenceNickname).x + style.ItemSpacing.x;
    const float muteWidth = ButtonWidth(kUnmute);
    samp_players::ForEachPlacedPlayer(VoicePlayers::kCount, [&](const samp_players::PlacedPlayer& player) {
        const std::string nickname = samp_players::RemoteName(player.record);
        // Volumes and mutes are looked up by nickname, not by player id.
        const bool muted = voice_.playerSettings.IsMuted(nickname);

        ImGui::AlignTextToFramePadding();
        Text(nickname);
        ImGui::SameLine(column);

        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - muteWidth - style.ItemSpacing.x);
        float percent = voice_.playerSettings.Volume(nickname) * 100.0f;
        // A muted player's slider shows the volume but cannot be moved.
        ImGui::BeginDisabled(muted);
        // The player's id in the hidden ID keeps each row's widgets apart.
        if (PercentSlider(fmt::format("##vc_player{}_volume", player.id).c_str(), percent, kPlayerVolumeFormat))
        {
            voice_window_settings::SetPlayerVolume(voice_.playerSettings, nickname, percent);
        }
        ImGui::EndDisabled();
        ImGui::SameLine();

        const char* action = muted ? kUnmute : kMute;
        if (ImGui::Button(fmt::format("{}##vc_player{}_mute", action, player.id).c_str(), ImVec2(muteWidth, 0.0f)))
        {
            voice_window_settings::ToggleMuted(voice_.playerSettings, nickname);
        }
        NoteItemLabel(action);
    });
    ImGui::EndChild();
}
