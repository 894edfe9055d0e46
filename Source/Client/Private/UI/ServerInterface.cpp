/*
 * Connects the server's web interfaces to the main page. Open, Event and Close turn the server's
 * messages into page calls. The page's events and Escape either close the interface or go back to
 * the server through NetClient on the game thread. The engine's thread and the game thread share
 * the browser pointer under browserMutex_, and each user takes a copy of it first. active_ marks
 * an interface as open. Open takes the cursor and the page input under kHolder and Close(bool)
 * gives both back, so the two must pair.
 */
#include "Client/Private/UI/ServerInterface.h"

#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/Client.h"
#include "Client/Private/Game/SA/SA.h"
#include "Client/Private/Game/SAMP/NetClient.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/ServerInterfaceParameters.h"
#include "Client/Private/UI/UIPages.h"
#include "Client/Private/UI/UserInterface.h"
#include "Host/Public/WindowMessages.h"
#include "Shared/Public/Logger.h"
#include "Shared/Public/String.h"

void ServerInterface::Initialize()
{
    if (Singleton<NetClient>::IsInitialized())
    {
        Singleton<NetClient>::Get().SetServerInterfaceSink(this);
    }
}

void ServerInterface::Terminate()
{
    // The sink is cleared before the browser goes, so no server message reaches an object whose
    // browser is already reset.
    if (Singleton<NetClient>::IsInitialized())
    {
        Singleton<NetClient>::Get().SetServerInterfaceSink(nullptr);
    }
    const std::lock_guard lock(browserMutex_);
    browser_.reset();
}

void ServerInterface::SetBrowser(std::shared_ptr<CEFBrowser> browser)
{
    const std::lock_guard lock(browserMutex_);
    // A page that loads again reports ready again: its handlers are there.
    if (browser && browser != browser_)
    {
        browser->AddEventHandler("srvint:sendEvent", [this](const bridge::List& arguments) { OnPageEvent(arguments); });
        // Closing takes the cursor back and tells the server: game thread.
        browser->AddEventHandler("srvint:close", [this](const bridge::List&) {
            Singleton<Client>::Get().RunInGameThread([this] { CloseByUser(); });
        });
    }
    browser_ = std::move(browser);
}

std::shared_ptr<CEFBrowser> ServerInterface::Browser() const
{
    const std::lock_guard lock(browserMutex_);
    return browser_;
}

bool ServerInterface::HasBrowser() const
{
    return Browser() != nullptr;
}

void ServerInterface::Run(const std::string& call) const
{
    // The local copy keeps the browser alive for the call even if SetBrowser or Terminate replaces
    // the pointer meanwhile.
    if (const std::shared_ptr<CEFBrowser> browser = Browser())
    {
        browser->ExecuteJavaScript(call);
    }
}

void ServerInterface::Open(const std::string& name, BitStream& parameters)
{
    const std::shared_ptr<CEFBrowser> browser = Browser();
    if (!browser)
    {
        return;
    }
    active_ = true;
    Singleton<UserInterface>::Get().RequestCursor(kHolder);
    browser->CaptureInput(kHolder);
    // Example: name "shop" with one Int parameter 5 runs
    // API.activateServerInterface("shop",[["int",5]]).
    Run("API.activateServerInterface(" + server_interface::Quoted(name) + ",[" +
        server_interface::RenderParameters(parameters) + "])");
    Singleton<CEFUI>::Get().SetPage(static_cast<std::int32_t>(UIPage::ServerInterface));
}

void ServerInterface::Event(const std::string& name, BitStream& parameters)
{
    // Events for an interface that is not open are dropped.
    if (!active_ || !HasBrowser())
    {
        return;
    }
    Run("API.pushServerInterfaceEvent(" + server_interface::Quoted(name) + ",[" +
        server_interface::RenderParameters(parameters) + "])");
}

void ServerInterface::Close()
{
    if (active_ && HasBrowser())
    {
        // The server ended it, so it is not told back.
        Close(false);
    }
}

void ServerInterface::Close(bool notifyServer)
{
    // active_ drops first, so Event and a second Close are ignored while the cursor, the input and
    // the page are released and reset.
    active_ = false;
    Singleton<UserInterface>::Get().ReleaseCursor(kHolder);
    if (const std::shared_ptr<CEFBrowser> browser = Browser())
    {
        browser->ReleaseInput(kHolder);
    }
    Run("API.deactivateServerInterface()");
    Singleton<UserInterface>::Get().ResetPage();
    if (notifyServer && Singleton<NetClient>::IsInitialized())
    {
        Singleton<NetClient>::Get().SendServerInterfaceClosed();
    }
}

void ServerInterface::CloseByUser()
{
    if (active_)
    {
        Close(true);
    }
}

std::pair<bool, std::int32_t> ServerInterface::OnWindowMessage(std::uint32_t message, std::uint32_t wParam,
                                                               std::int32_t)
{
    // Only the release of Escape counts, and only while open and with the game's own menu closed;
    // anything else passes down the chain unhandled.
    if (!active_ || SA::IsMenuOpen() || message != host::wm::kKeyUp || wParam != host::vk::kEscape)
    {
        return {false, 0};
    }
    CloseByUser();
    return {true, 0};
}

void ServerInterface::OnPageEvent(const bridge::List& arguments)
{
    // Element 1 is the interface's name; without it as a string the event is dropped.
    if (arguments.size() < 2 || arguments[1].GetType() != bridge::Type::String)
    {
        return;
    }
    const String name(arguments[1].GetString(), Encoding::Utf8);
    LOG_TRACE("Sending server interface event {:?}, parameters:", name.ToString(Encoding::Utf8));
    std::optional<BitStream> parameters = server_interface::EncodePageParameters(arguments);
    if (!parameters)
    {
        return;
    }
    // The task owns copies of the name, already converted to ANSI, and of the encoded stream,
    // since it runs later on the game thread; NetClient is checked only when it runs.
    Singleton<Client>::Get().RunInGameThread([ansiName = name.ToString(Encoding::Ansi), stream = *parameters] {
        if (Singleton<NetClient>::IsInitialized())
        {
            Singleton<NetClient>::Get().SendServerInterfaceEvent(ansiName, stream);
        }
    });
}
