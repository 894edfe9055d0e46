/*
 * Builds the ClientGlue of the simulated game: the callbacks through which a scenario starts and
 * stops the client as the DLL loader would, posts work to the game thread, sends chat, and drives
 * browsers and crash paths. Browser steps go either through the exported functions, via CallExport
 * and ExportedBrowser, or straight to a CEFBrowser for input capture. Their outcomes are written
 * to the trace. ManualRenderLayer is the one piece of shared state: a process-wide layer that
 * joins the RenderingManager on first use and then draws its chosen browsers on every render pass.
 */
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
#include "Host/Sim/App/ExportCalls.h"
#include "Host/Sim/App/VoiceTracer.h"
#include "Client/Public/VelmoraExports.h"
#include "Client/Private/Startup.h"
#include "Client/Private/UI/CEFUI.h"
#include "Client/Private/UI/ChatWindow.h"
#include "Client/Private/UI/UserInterface.h"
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
        // A module that draws browsers by hand after the others, through the
        // export, as one that shows a hidden browser would.
        class ManualRenderLayer final : public IRenderingLayer
        {
        public:
            // Function-local static: one layer for the process, created on first use, so the
            // pointer handed to the RenderingManager stays valid.
            static ManualRenderLayer& Instance()
            {
                static ManualRenderLayer layer;
                return layer;
            }

            void Set(CEFBrowser* browser, bool on)
            {
                std::lock_guard lock(mutex_);
                // Registers with the rendering manager only on the first Set, at order 1000. Until
                // a scenario turns manual rendering on for some browser, no such layer is added.
                if (!added_)
                {
                    added_ = true;
                    Singleton<RenderingManager>::Get().AddLayer(this, 1000);
                }
                // A set, so turning the same browser on twice draws it once, and turning off one
                // that is not there changes nothing.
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
                // Same lock as Set, so the set cannot change while it is walked.
                std::lock_guard lock(mutex_);
                for (CEFBrowser* browser : browsers_)
                {
                    VLM_CefManualRender(browser);
                }
            }

        private:
            std::mutex mutex_;
            bool added_ = false;
            std::set<CEFBrowser*> browsers_;
        };

        // Only std::invalid_argument, which CallExport and its argument reader raise for an
        // unknown name or wrong arguments, becomes an error record; any other exception leaves
        // this function.
        void RecordExportCall(const std::string& name, const nlohmann::json& arguments)
        {
            try
            {
                trace::Record(CallExport(name, arguments));
            }
            catch (const std::invalid_argument& e)
            {
                trace::Record({{"type", "export_result"}, {"name", name}, {"error", e.what()}});
            }
        }

        // Another module of the game process drives browsers through
        // velmora's exported functions.
        void BrowserStep(const std::string& kind, const nlohmann::json& value)
        {
            // The arguments default to an empty list, so a step without "args" suits the getters.
            if (kind == "call_export")
            {
                RecordExportCall(value["name"].get<std::string>(), value.value("args", nlohmann::json::array()));
                return;
            }
            if (kind == "open_browser")
            {
                const std::string name = value["name"].get<std::string>();
                std::string url = value["url"].get<std::string>();
                if (url.find("://") == std::string::npos && url.rfind("data:", 0) != 0 && url.rfind("about:", 0) != 0)
                {
                    url = GameFileUrl(url);
                }
                // Polls every 10 ms, for up to 30 s, until the engine is ready. With "wait": false
                // the deadline is now, so the export is called at once, ready or not.
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::seconds(value.value("wait", true) ? 30 : 0);
                while (!VLM_IsCefReady() && std::chrono::steady_clock::now() < deadline)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                const nlohmann::ordered_json result =
                    CallExport("VLM_CefCreateBrowser", nlohmann::json::array({name, url, value.value("z", 1u)}));
                // The export's record carries the browser's name as its result, or null when
                // creation failed.
                trace::Record({{"type", "open_browser"}, {"name", name}, {"url", url}, {"created", !result["result"].is_null()}});
                return;
            }
            // Every other kind needs a "browser" field naming one made through the exports, or the
            // UI's own.
            const std::string name = value["browser"].get<std::string>();
            CEFBrowser* browser = ExportedBrowser(name);
            if (browser == nullptr)
            {
                // The error record takes the step's kind as its type.
                trace::Record({{"type", kind}, {"error", fmt::format("no browser {:?}", name)}});
                return;
            }
            if (kind == "browser_hidden")
            {
                VLM_CefBrowserSetHidden(browser, value["hidden"].get<bool>());
            }
            else if (kind == "browser_js")
            {
                VLM_CefExecuteJavaScript(browser, value["code"].get<std::string>().c_str());
            }
            else if (kind == "js_callback")
            {
                CallExport("VLM_CefListenOnJSEvents", nlohmann::json::array({name, value["on"].get<bool>()}));
            }
            else if (kind == "manual_render")
            {
                ManualRenderLayer::Instance().Set(browser, value["on"].get<bool>());
            }
            // Input has no export: the client's own subsystems take it (the
            // server interfaces, the voice window); this holder stands for one.
            else if (value["capture"].get<bool>())
            {
                // Reached by browser_capture, the one listed kind left over. The "capture" flag
                // picks capture or release, and the holder defaults to "Scenario".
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
        glue.dll.processAttach = [] {
            RunStartup();
            StartVoiceTracer();
        };
        glue.dll.processDetach = [](bool processTerminating) { RunShutdown(processTerminating); };
        // Goes when the server interfaces' bridge posts its work to the game
        // thread from the browser engine's threads.
        glue.postTask = [](const std::string& text, const std::string& then) {
            // The second message is queued from inside the first task, so it is logged only after
            // the first, through a later posting to the game thread.
            Singleton<Client>::Get().RunInGameThread([text, then] {
                LOG_INFO("{}", text);
                if (!then.empty())
                {
                    Singleton<Client>::Get().RunInGameThread([then] { LOG_INFO("{}", then); });
                }
            });
        };
        glue.postThrowingTask = [](const std::string& what) {
            // The exception is thrown on the game thread when the task runs, not here.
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
                // Reports this file and line as the place of the assertion.
                OnAssertionFailure(value.get<std::string>().c_str(), __FILE__, __LINE__);
            }
            else if (kind == "unreachable")
            {
                VLM_UNREACHABLE();
            }
            else if (kind == "cursor")
            {
                UserInterface& ui = Singleton<UserInterface>::Get();
                const std::string holder = value["holder"].get<std::string>();
                if (value["hold"].get<bool>())
                {
                    ui.RequestCursor(holder);
                }
                else
                {
                    ui.ReleaseCursor(holder);
                }
            }
            else if (kind == "open_browser" || kind == "browser_capture" || kind == "browser_hidden" ||
                     kind == "browser_js" || kind == "manual_render" || kind == "js_callback" ||
                     kind == "call_export")
            {
                // The browser kinds go to BrowserStep unchanged; a kind matched by none of these
                // branches does nothing.
                BrowserStep(kind, value);
            }
            else if (kind == "imgui_assert")
            {
                // Using Dear ImGui without a context breaks its first invariant.
                ImGui::SetCurrentContext(nullptr);
                ImGui::GetIO();
            }
        };
        // Watches the event bus for the trace; it stands in for no subsystem.
        glue.traceEvents = [] {
            // Subscribes only when the event bus already exists; otherwise this call does nothing.
            if (Singleton<EventsManager>::IsInitialized())
            {
                StartEventTracer();
            }
        };
        return glue;
    }
}
