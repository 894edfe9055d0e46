#pragma once

#include "Client/Private/Events/EventSubscriptionToken.h"
#include "Host/Public/GameDescriptors.h"
#include "Shared/Public/FunctionHook.h"
#include "Shared/Public/Singleton.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

// The spine of the system: creates every subsystem in a fixed order, turns the
// game's frame routine into the per-frame event and runs work posted from
// other threads on the game thread.
class Client
{
    friend class Singleton<Client>;

public:
    using Task = std::function<void()>;

    // One row of start-up: what `Client::Initialize` does, in order.
    struct InitializeStep
    {
        std::string_view name;
        void (*run)(Client& client);
        // Whether the row creates a singleton that shutdown terminates.
        bool isSingleton;
    };

    // One row of shutdown, in the order it runs.
    struct TerminateStep
    {
        std::string_view name;
        void (*terminate)();
    };

    static const std::vector<InitializeStep>& InitializeSteps();
    static const std::vector<TerminateStep>& TerminateSteps();

    // Called once per game frame, before the game's own frame processing.
    void OnGameFrame();

    // Queues work for the game thread's next frame. Any thread.
    void RunInGameThread(Task task);

    // Ends the process at once with exit code 0.
    [[noreturn]] static void Exit();

private:
    Client();
    void Initialize();
    void Terminate();

    using FrameHook = FunctionHook<decltype(game::functions::kFrameRoutine)::Sig>;

    void InstallFrameHook();

    bool sampReadyEmitted_ = false;
    FrameHook frameHook_;
    std::mutex taskQueueMutex_;
    std::vector<Task> taskQueue_;
};
