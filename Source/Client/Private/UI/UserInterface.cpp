/*
 * Owns the main web page and the UI parts that hang off it. Initialize starts the UI singletons,
 * registers the speedometer command and patches the radar's draw calls, and Terminate stops the
 * singletons in reverse order. Once CEF is ready it creates the page's browser, and the page's
 * ui:ready event hands that browser to CEFUI and ServerInterface. Each game update pushes the
 * minimap rectangle, the display mode and any pending player list to CEFUI, keeps the cursor shown
 * while a holder remains, and unhides the page once the game is playing. Cursor holders form a
 * set, so the cursor hides only when the last one releases it.
 */
#include "Client/Private/UI/UserInterface.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/ChatCommands.h"
#include "Client/Private/Client.h"
#include "Client/Private/CommandLine.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/PlayerList.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Client/Private/Paths.h"
#include "Client/Private/Rendering/Nametags.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/Settings.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Client/Private/UI/HUD.h"
#include "Client/Private/UI/HotkeysUI.h"
#include "Client/Private/UI/ServerInterface.h"
#include "Client/Private/UI/UIPages.h"
#include "Host/Public/Boundary.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Public/Platform.h"
#include "Host/Public/SampDescriptors.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/MemoryPatch.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <stdexcept>

namespace
{
    // Whether the page's first display is still to come, once per process.
    std::atomic<bool> firstDisplayPending{true};

    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    constexpr std::u32string_view kSpeedometerStyleError = U"Неверный стиль (/speedostyle [от 1 до 3 включительно])";
    constexpr std::uint32_t kFirstSpeedometerStyle = 1;
    constexpr std::uint32_t kLastSpeedometerStyle = 3;

    // SA:MP's cursor modes: none, and the cursor with the player's input
    // kept from the game.
    constexpr std::int32_t kCursorNone = 0;
    constexpr std::int32_t kCursorShown = 2;

    // SA:MP's chat window modes (off, light, full) as the page's display
    // modes (nothing, full, light).
    std::uint32_t DisplayModeOfChatMode(std::int32_t chatMode)
    {
        switch (chatMode)
        {
        // Example: SA:MP's light mode 1 becomes display mode 2, and any unlisted mode falls back
        // to 1.
        case 0:
            return 0;
        case 1:
            return 2;
        default:
            return 1;
        }
    }

    // A text as std::stoul reads it (leading white space, a sign, decimal
    // digits, whatever follows ignored) into 32 bits, with its errors.
    std::uint32_t ParseUnsigned32(const std::string& text)
    {
        std::size_t at = 0;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        {
            ++at;
        }
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        {
            negative = text[at] == '-';
            ++at;
        }
        // A text with no digit after the optional sign, like "" or " x", throws invalid_argument
        // as stoul would.
        if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0)
        {
            throw std::invalid_argument("invalid stoul argument");
        }
        std::uint64_t value = 0;
        bool tooLarge = false;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at)
        {
            value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            // The value is held at 2^32 once it overflows, so further digits cannot overflow the
            // 64-bit accumulator; "4294967296" then throws out_of_range.
            if (value > 0xFFFFFFFFull)
            {
                tooLarge = true;
                value = 0xFFFFFFFFull + 1;
            }
        }
        if (tooLarge)
        {
            throw std::out_of_range("stoul argument out of range");
        }
        // As strtoul does, a minus sign negates the number in unsigned terms.
        const auto result = static_cast<std::uint32_t>(value);
        // Example: "-1" reads as 1 and returns 4294967295, which the speedometer command's range
        // check rejects.
        return negative ? static_cast<std::uint32_t>(0u - result) : result;
    }

    // SA:MP's game object, 0 before SA:MP has made it.
    GameAddress SampGame()
    {
        // Without a known build (a negative index) no global is read.
        return SAMP::BuildIndex() < 0 ? 0 : SAMP::ReadGlobal(samp::globals::kGame);
    }

    void ShowCursor()
    {
        if (const GameAddress game = SampGame(); game != 0)
        {
            SAMP::Resolve(samp::functions::kGameSetCursorMode).Call(game, kCursorShown, 0);
        }
    }

    void HideCursor()
    {
        if (const GameAddress game = SampGame(); game != 0)
        {
            // Hiding also re-enables the player's input, which the shown mode kept from the game.
            SAMP::Resolve(samp::functions::kGameSetCursorMode).Call(game, kCursorNone, 1);
            SAMP::Resolve(samp::functions::kGameEnablePlayerInput).Call(game);
        }
    }

    using RadarDrawSig = decltype(game::sites::kRadarDraw1)::Sig;
}

// What the game's radar drawing calls in place of its sprite drawing.
struct RadarEntry
{
    // One instantiation per patched call site, so each knows its slot in radarTargets_; it records
    // the rectangle, then calls the original draw function saved for that site, inside the host
    // boundary.
    template <std::size_t Site>
    static void VLM_THISCALL Draw(GameAddress sprite, GameAddress rectangle, GameAddress colour)
    {
        host::boundary::Enter([&] {
            UserInterface& ui = Singleton<UserInterface>::Get();
            ui.OnRadarRectangle(Site, rectangle);
            host::code::Call<RadarDrawSig>(ui.radarTargets_[Site], sprite, rectangle, colour);
        });
    }
};

void UserInterface::Initialize()
{
    subscriptions_.Subscribe(&UserInterface::OnUpdate, this);
    subscriptions_.Subscribe(&UserInterface::OnCefReady, this);

    // The UI singletons start in this order and Terminate stops them in the reverse one.
    Singleton<CEFUI>::Initialize();
    Singleton<HUD>::Initialize();
    Singleton<ChatWindow>::Initialize();
    Singleton<ServerInterface>::Initialize();
    Singleton<Nametags>::Initialize();
    Singleton<HotkeysUI>::Initialize();

    Singleton<RenderingManager>::Get().AddLayer(&Singleton<ChatWindow>::Get(), kChatWindowLayer);
    Singleton<ChatCommands>::Get().Register("speedostyle", &UserInterface::OnSpeedometerStyleCommand);
    InstallRadarPatches();
}

void UserInterface::Terminate()
{
    Singleton<HotkeysUI>::Terminate();
    Singleton<Nametags>::Terminate();
    Singleton<ServerInterface>::Terminate();
    Singleton<ChatWindow>::Terminate();
    Singleton<HUD>::Terminate();
    Singleton<CEFUI>::Terminate();
    subscriptions_.UnsubscribeAll();
    const std::lock_guard lock(browserMutex_);
    browser_.reset();
}

void UserInterface::InstallRadarPatches()
{
    const auto redirect = [this](const auto& site, std::size_t index, host::NativePointer<RadarDrawSig> entry) {
        // A site whose target cannot be found is left unpatched, and its slot in radarTargets_
        // stays as it was.
        if (const auto target = site.Target())
        {
            radarTargets_[index] = target->address;
            patch::WriteCall(site, entry);
        }
    };
    redirect(game::sites::kRadarDraw1, 0, &RadarEntry::Draw<0>);
    redirect(game::sites::kRadarDraw2, 1, &RadarEntry::Draw<1>);
}

void UserInterface::OnRadarRectangle(std::size_t site, GameAddress rectangle)
{
    // The rectangle's first and fourth numbers: left and top.
    minimapRect_[site * 2] = host::memory::Read<float>(rectangle);
    // Site 0 fills numbers 0 and 1, site 1 numbers 2 and 3; each pair is the left and top of the
    // drawn rectangle, read 0 and 12 bytes in.
    minimapRect_[site * 2 + 1] = host::memory::Read<float>(rectangle + 3 * sizeof(float));
}

std::string UserInterface::PageAddress(bool localhost)
{
    if (localhost)
    {
        return kDevelopmentServer;
    }
    std::string path = Paths::ToUtf8(Paths::GetGameDirectory() / "VELMORA" / "ui" / "index.html");
    // A path from the root already brings its first slash.
    if (!path.empty() && path.front() == '/')
    {
        path.erase(0, 1);
    }
    // Characters that would end the path part of the address are escaped.
    std::string address = "file:///";
    // Example: a directory named "a#b" becomes "a%23b" in the address; '%' is escaped too, so the
    // path's own percent signs are not read as escapes.
    for (const char c : path)
    {
        switch (c)
        {
        case '%':
            address += "%25";
            break;
        case '#':
            address += "%23";
            break;
        case '?':
            address += "%3F";
            break;
        default:
            address += c;
            break;
        }
    }
    return address;
}

std::shared_ptr<CEFBrowser> UserInterface::Browser() const
{
    const std::lock_guard lock(browserMutex_);
    return browser_;
}

void UserInterface::OnCefReady(events::cef::ready&)
{
    const bool localhost = Singleton<CommandLine>::IsInitialized() && Singleton<CommandLine>::Get().IsLocalhostUI();
    const std::string address = PageAddress(localhost);
    LOG_DEBUG("Creating main UI browser from {:?}", address);
    std::shared_ptr<CEFBrowser> browser = Singleton<CEF>::Get().CreateBrowser(kBrowserName, address, kBrowserLayer);
    {
        // The pointer is stored even when creation failed, so Browser() then returns null.
        const std::lock_guard lock(browserMutex_);
        browser_ = browser;
    }
    if (!browser)
    {
        return;
    }
    // The handler keeps only a weak reference, so it does not keep alive the browser it is
    // registered on; once that browser is gone the ready event does nothing.
    const std::weak_ptr<CEFBrowser> weak = browser;
    browser->AddEventHandler("ui:ready", [this, weak](const bridge::List&) {
        LOG_DEBUG("JavaScript has been loaded");
        const std::shared_ptr<CEFBrowser> page = weak.lock();
        if (!page)
        {
            return;
        }
        Singleton<CEFUI>::Get().SetBrowser(page);
        Singleton<ServerInterface>::Get().SetBrowser(page);
        // uiReady_ gates the first display in OnUpdate.
        uiReady_ = true;
    });
    // The page's exit request is only flagged here; OnUpdate calls Client::Exit.
    browser->AddEventHandler("game:exit", [this](const bridge::List&) { exitRequested_ = true; });
}

void UserInterface::OnUpdate(events::game::update&)
{
    // The rectangle the radar hooks recorded is pushed on every update.
    Singleton<CEFUI>::Get().SetNativeMinimapRect(minimapRect_);
    if (exitRequested_)
    {
        Client::Exit();
    }
    // exchange clears the flag as it reads it, so several count changes between updates rebuild
    // the list once.
    if (playerListDirty_.exchange(false))
    {
        UpdatePlayerList();
    }
    // While any holder remains, the cursor mode is applied again on every update.
    if (IsCursorHeld())
    {
        ShowCursor();
    }
    UpdateDisplayMode();
    // The exchange succeeds once per process, so the page is unhidden only on the first update
    // that finds it ready and the game playing.
    if (uiReady_ && SA::IsPlaying() && firstDisplayPending.exchange(false))
    {
        LOG_DEBUG("Displaying UI");
        if (const std::shared_ptr<CEFBrowser> browser = Browser())
        {
            browser->SetHidden(false);
        }
    }
}

void UserInterface::UpdatePlayerList()
{
    if (SAMP::BuildIndex() < 0)
    {
        return;
    }
    if (std::optional<nlohmann::json> list = BuildPlayerList())
    {
        Singleton<CEFUI>::Get().SetPlayerList(*list);
    }
}

void UserInterface::UpdateDisplayMode()
{
    if (SAMP::BuildIndex() < 0)
    {
        return;
    }
    const GameAddress chatWindow = SAMP::ReadGlobal(samp::globals::kChatWindow);
    if (chatWindow == 0)
    {
        return;
    }
    const std::int32_t chatMode = SAMP::Resolve(samp::members::kChatWindowMode).Read(chatWindow);
    Singleton<CEFUI>::Get().SetDisplayMode(DisplayModeOfChatMode(chatMode));
}

void UserInterface::RequestCursor(const std::string& name)
{
    {
        const std::lock_guard lock(cursorMutex_);
        cursorHolders_.insert(name);
    }
    // ShowCursor runs outside the lock and even for a name already in the set.
    ShowCursor();
}

void UserInterface::ReleaseCursor(const std::string& name)
{
    bool last = false;
    {
        const std::lock_guard lock(cursorMutex_);
        // Only the removal that empties the set hides the cursor; releasing a name that holds
        // nothing, or while others still hold it, changes nothing.
        last = cursorHolders_.erase(name) != 0 && cursorHolders_.empty();
    }
    if (last)
    {
        HideCursor();
    }
}

bool UserInterface::IsCursorHeld() const
{
    const std::lock_guard lock(cursorMutex_);
    return !cursorHolders_.empty();
}

void UserInterface::ResetPage()
{
    Singleton<CEFUI>::Get().SetPage(static_cast<std::int32_t>(UIPage::Interface));
}

void UserInterface::OnSpeedometerStyleCommand(const String& arguments)
{
    // An exception from parsing, on text without digits or past 32 bits, leaves this method
    // uncaught.
    const std::uint32_t style = ParseUnsigned32(arguments.ToString(Encoding::Utf8));
    // Example: "2" sets style 2; "0" or "4" prints the error line in the chat and changes nothing.
    if (style < kFirstSpeedometerStyle || style > kLastSpeedometerStyle)
    {
        Singleton<ChatWindow>::Get().AddMessage(kWhite, String(kSpeedometerStyleError));
        return;
    }
    Singleton<Settings>::Get().Modify(
        [style](Settings::Values& values) { values.speedometerType = static_cast<std::int32_t>(style); });
    Singleton<CEFUI>::Get().SetSpeedometerType(style);
}

void UserInterface::GiveMoney(std::int32_t amount)
{
    // The sum wraps in unsigned arithmetic: 2147483647 plus 1 gives -2147483648 with no signed
    // overflow.
    const auto sum =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(money_.load()) + static_cast<std::uint32_t>(amount));
    money_ = sum;
    Singleton<CEFUI>::Get().SetPlayerMoney(sum);
}

void UserInterface::ResetMoney()
{
    money_ = 0;
    Singleton<CEFUI>::Get().SetPlayerMoney(0);
}

void UserInterface::AddPlayer()
{
    SetPlayersCount(playersCount_ + 1);
}

void UserInterface::RemovePlayer()
{
    // A quit the server reports for a player it never announced leaves the
    // count at zero.
    const std::uint32_t count = playersCount_;
    SetPlayersCount(count == 0 ? 0 : count - 1);
}

void UserInterface::SetPlayersCount(std::uint32_t count)
{
    // The list is rebuilt on the next update even when the count itself is not sent.
    playerListDirty_ = true;
    const std::uint32_t previous = playersCount_.exchange(count);
    const std::uint32_t now = host::system::TimeGetTime();
    // Within kPlayersCountInterval a small rise is not sent; a drop, a rise of kPlayersCountJump
    // or more, or the interval passing sends the count, and the unsigned difference still holds
    // when the timer wraps. Example: 10 then 11 within the interval leaves the page showing 10.
    if (now - playersCountSentAt_ < kPlayersCountInterval && count > previous && count - previous < kPlayersCountJump)
    {
        return;
    }
    playersCountSentAt_ = now;
    Singleton<CEFUI>::Get().SetPlayersCount(count);
}
