// uihost: the browser engine's sub-process program.
#include "UIHost/UiHost.h"

#include <atomic>
#include <csignal>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace
{
    // The engine's process group (the engine started it as its leader).
    std::atomic<pid_t> engineGroup{0};

    // Ended from outside: the engine and what it started go too.
    extern "C" void OnTerminate(int)
    {
        const pid_t group = engineGroup.load();
        if (group > 0)
        {
            kill(-group, SIGKILL);
        }
        _exit(128 + SIGTERM);
    }
}

void uihost::OnEngineStarted(std::int64_t engine)
{
    engineGroup.store(static_cast<pid_t>(engine));
}

int main(int argc, char** argv)
{
    std::signal(SIGTERM, &OnTerminate);
    std::signal(SIGINT, &OnTerminate);
    return uihost::Run(std::vector<std::string>(argv + 1, argv + argc));
}
