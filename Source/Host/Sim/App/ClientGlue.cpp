#include "Host/Sim/App/ClientGlue.h"

#include "Client/Private/Client.h"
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

#include <imgui.h>

#include <stdexcept>

namespace host::sim
{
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
