#include "Host/Sim/App/ClientGlue.h"

#include "Client/Private/CEF/CEF.h"
#include "Client/Private/CEF/CEFBrowser.h"
#include "Client/Private/Client.h"
#include "Client/Private/Rendering/IRenderingLayer.h"
#include "Client/Private/Rendering/RenderingManager.h"
#include "Client/Private/Crashes/BreakHandlers.h"
#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Events/EventsManager.h"
#include "Host/Sim/App/EventTracer.h"
#include "Client/Private/GameWindow.h"
#include "Client/Private/Startup.h"
#include "Client/Private/UI/CEFUI.h"
#include "Host/Sim/App/TraceBrowser.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Shared/Public/Logger.h"

#include "Host/Sim/Scenario/Trace.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <stdexcept>

namespace host::sim
{
    namespace
    {
        // A file of the game folder as a file URL, its bytes beyond the
        // unreserved ones percent-encoded.
        std::string GameFileUrl(const std::string& relative)
        {
            const std::string path = (std::filesystem::current_path() / relative).lexically_normal().string();
            std::string url = "file://";
            for (const unsigned char c : path)
            {
                if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
                {
                    url.push_back(static_cast<char>(c));
                }
                else
                {
                    url += fmt::format("%{:02X}", c);
                }
            }
            return url;
        }

        // Draws browsers by hand after the others, as a subsystem that shows
        // a hidden browser would.
        class ManualRenderLayer final : public IRenderingLayer
        {
        public:
            static ManualRenderLayer& Instance()
            {
                static ManualRenderLayer layer;
                return layer;
            }

            void Set(const std::shared_ptr<CEFBrowser>& browser, bool on)
            {
                std::lock_guard lock(mutex_);
                if (!added_)
                {
                    added_ = true;
                    Singleton<RenderingManager>::Get().AddLayer(this, 1000);
                }
                if (on)
                {
                    browsers_.insert(browser);
                }
                else
                {
                    browsers_.erase(browser);
                }
            }

            void OnRender() override
            {
                std::lock_guard lock(mutex_);
                for (const std::shared_ptr<CEFBrowser>& browser : browsers_)
                {
                    browser->ManualRender();
                }
            }

        private:
            std::mutex mutex_;
            bool added_ = false;
            std::set<std::shared_ptr<CEFBrowser>> browsers_;
        };

        // A module's C callback for page events: it records what it got.
        void RecordJsEvent(CEFBrowser* browser, const char* eventName, const char* payload, void*)
        {
            trace::Record({{"type", "js_callback"},
                           {"browser", browser->Name()},
                           {"event", eventName},
                           {"payload", payload}});
        }

        // The browsers scenarios opened, by name.
        std::map<std::string, std::shared_ptr<CEFBrowser>>& OpenedBrowsers()
        {
            static std::map<std::string, std::shared_ptr<CEFBrowser>> browsers;
            return browsers;
        }

        std::shared_ptr<CEFBrowser> FindBrowser(const std::string& name)
        {
            const auto found = OpenedBrowsers().find(name);
            return found != OpenedBrowsers().end() ? found->second : nullptr;
        }

        // Until the user interface controller and the exported functions
        // drive browsers, scenarios open and steer them through CEF.
        void BrowserStep(const std::string& kind, const nlohmann::json& value)
        {
            if (kind == "open_browser")
            {
                const std::string name = value["name"].get<std::string>();
                std::string url = value["url"].get<std::string>();
                if (url.find("://") == std::string::npos && url.rfind("data:", 0) != 0 && url.rfind("about:", 0) != 0)
                {
                    url = GameFileUrl(url);
                }
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::seconds(value.value("wait", true) ? 30 : 0);
                while (Singleton<CEF>::IsInitialized() && !Singleton<CEF>::Get().IsReady() &&
                       std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (!Singleton<CEF>::IsInitialized())
                {
                    trace::Record({{"type", "open_browser"}, {"name", name}, {"error", "the engine was not started"}});
                    return;
                }
                std::shared_ptr<CEFBrowser> browser = Singleton<CEF>::Get().CreateBrowser(name, url, value.value("z", 1u));
                const bool created = browser != nullptr;
                if (created)
                {
                    OpenedBrowsers()[name] = std::move(browser);
                }
                trace::Record({{"type", "open_browser"}, {"name", name}, {"url", url}, {"created", created}});
                return;
            }
            const std::string name = value["browser"].get<std::string>();
            const std::shared_ptr<CEFBrowser> browser = FindBrowser(name);
            if (!browser)
            {
                trace::Record({{"type", kind}, {"error", fmt::format("no browser {:?}", name)}});
                return;
            }
            if (kind == "browser_hidden")
            {
                browser->SetHidden(value["hidden"].get<bool>());
            }
            else if (kind == "browser_js")
            {
                browser->ExecuteJavaScript(value["code"].get<std::string>());
            }
            else if (kind == "js_callback")
            {
                browser->ListenOnJSEvents(value["on"].get<bool>() ? &RecordJsEvent : nullptr, nullptr);
            }
            else if (kind == "manual_render")
            {
                ManualRenderLayer::Instance().Set(browser, value["on"].get<bool>());
            }
            else if (value["capture"].get<bool>())
            {
                browser->CaptureInput(value.value("holder", "Scenario"));
            }
            else
            {
                browser->ReleaseInput(value.value("holder", "Scenario"));
            }
        }
    }

    ClientGlue MakeClientGlue()
    {
        ClientGlue glue;
        // The loader's notifications, as velmora.dll's DllMain passes them on:
        // the way in for a DLL, not a shortcut.
        glue.dll.processAttach = [] { RunStartup(); };
        glue.dll.processDetach = [](bool processTerminating) { RunShutdown(processTerminating); };
        // Goes when the patches manager's window patch (at the game's window
        // creation call site) calls GameWindow itself.
        glue.windowCreated = [](GameAddress window) { Singleton<GameWindow>::Initialize(window); };
        // Goes when the server interfaces' bridge posts its work to the game
        // thread from the browser engine's threads.
        glue.postTask = [](const std::string& text, const std::string& then) {
            Singleton<Client>::Get().RunInGameThread([text, then] {
                LOG_INFO("{}", text);
                if (!then.empty())
                {
                    Singleton<Client>::Get().RunInGameThread([then] { LOG_INFO("{}", then); });
                }
            });
        };
        glue.postThrowingTask = [](const std::string& what) {
            Singleton<Client>::Get().RunInGameThread([what] { throw std::runtime_error(what); });
        };
        // The chat window's send operation, the one hotkeys use.
        glue.submitChat = [](const std::string& ansiText) { Singleton<ChatWindow>::Get().Send(ansiText); };
        // Faults put into the crash paths on purpose. No subsystem raises them
        // at will, so this stays as the scenarios' way to reach those paths.
        glue.clientStep = [](const std::string& kind, const nlohmann::json& value) {
            if (kind == "manual_crash")
            {
                CrashHandler::ManualCrash(value.get<std::string>());
            }
            else if (kind == "failed_assertion")
            {
                OnAssertionFailure(value.get<std::string>().c_str(), __FILE__, __LINE__);
            }
            else if (kind == "unreachable")
            {
                VLM_UNREACHABLE();
            }
            else if (kind == "open_browser" || kind == "browser_capture" || kind == "browser_hidden" ||
                     kind == "browser_js" || kind == "manual_render" || kind == "js_callback")
            {
                BrowserStep(kind, value);
            }
            else if (kind == "imgui_assert")
            {
                // Using Dear ImGui without a context breaks its first invariant.
                ImGui::SetCurrentContext(nullptr);
                ImGui::GetIO();
            }
        };
        // Goes when the user interface controller opens its main browser
        // "UI/Main" once the browser engine reports readiness.
        glue.attachUiPage = [] {
            // Until the web interface itself is part of the client, the page
            // calls go to a page that records them.
            if (!Singleton<CEFUI>::IsInitialized())
            {
                Singleton<CEFUI>::Initialize();
            }
            Singleton<CEFUI>::Get().SetBrowser(std::make_shared<TraceBrowser>("UI/Main"));
        };
        // Watches the event bus for the trace; it stands in for no subsystem.
        glue.traceEvents = [] {
            if (Singleton<EventsManager>::IsInitialized())
            {
                StartEventTracer();
            }
        };
        return glue;
    }
}
