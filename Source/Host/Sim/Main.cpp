// velmora-sim: plays the game process around the client on Linux.
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Startup.h"
#include "Shared/Public/Logger.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>

int main()
{
    // Startup runs first, then one update event goes through a freshly initialised EventsManager,
    // then teardown follows in reverse order. Any std::exception ends the run with its message on
    // stderr and exit code 1, and the success line is not printed.
    try
    {
        RunStartup();
        Singleton<EventsManager>::Initialize();
        events::game::update update;
        Singleton<EventsManager>::Get().Emit(update);
        Singleton<EventsManager>::Terminate();
        RunShutdown();
    }
    catch (const std::exception& e)
    {
        fmt::print(stderr, "velmora-sim: {}\n", e.what());
        return 1;
    }
    fmt::print("velmora-sim: client started and shut down; log at {}\n",
               (std::filesystem::current_path() / "VELMORA" / "client.log").string());
    return 0;
}
