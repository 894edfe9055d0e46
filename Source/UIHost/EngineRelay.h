#pragma once

#include "Host/DevTools/PipeProcess.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace uihost
{
    // Stands between the client and the engine on their DevTools pipes.
    // What the client writes goes to the engine unchanged. What the engine
    // writes comes back unchanged, except that:
    // - every page the client attaches to gets the bridge (the binding and
    //   the script that installs `cef`) before the client's first command
    //   for it, and so do the page's frames that run in processes of their
    //   own, which the client never sees;
    // - a call of the bridge becomes {"method": "emit_event", "sessionId":
    //   the page's session, "params": {"payload": the call's arguments}};
    // - the answers to the relay's own commands stay here.
    class EngineRelay
    {
    public:
        EngineRelay(std::unique_ptr<host::devtools::ParentPipe> client,
                    std::unique_ptr<host::devtools::PipeProcess> engine);

        // Relays until either side ends; the engine is ended with the relay.
        // The exit code for this process: 0 when the client closed its pipe,
        // 1 when the engine went away first.
        int Run();

        // What to do with one message of the engine: the text to pass to the
        // client (empty for nothing), after any commands of the relay's own
        // were sent to the engine. Public for tests.
        std::string Inspect(std::string&& message);

        // The ids of the relay's own commands start here, far above the
        // client's (the engine takes only ids of 32 bits).
        static constexpr std::int64_t kOwnIdBase = std::int64_t{1} << 30;

    private:
        void InstallBridge(const std::string& sessionId, bool childFrame);
        void SendToEngine(const std::string& method, const std::string& paramsJson, const std::string& sessionId);
        void PumpClient();

        std::unique_ptr<host::devtools::ParentPipe> client_;
        std::unique_ptr<host::devtools::PipeProcess> engine_;
        std::mutex engineWriteMutex_;
        std::int64_t nextId_ = kOwnIdBase;
        // Sessions of child frames the relay attached to, with the session of
        // the page they belong to.
        std::map<std::string, std::string> childFrames_;
    };
}
