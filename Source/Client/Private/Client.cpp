/*
 * Runs the start-up and shutdown tables and hooks the game's frame routine. On each frame it emits
 * the one-time SAMP-ready event, drains work queued by other threads, then emits the update event.
 * Any exception escaping start-up is logged and ends in a manual crash, so a partly started client
 * never keeps running.
 */
#include "Client/Private/Client.h"

#include "Client/Private/Crashes/CrashHandler.h"
#include "Client/Private/Crashes/CrashLog.h"
#include "Client/Private/Crashes/SystemException.h"
#include "Client/Private/Events/Events.h"
#include "Client/Private/Events/EventsManager.h"
#include "Client/Private/Game/SAMP/SAMP.h"
#include "Host/Public/System.h"
#include "Shared/Public/Logger.h"

#include <exception>

Client::Client() : frameHook_(game::functions::kFrameRoutine)
{
}

void Client::Initialize()
{
    try
    {
        RunTranslatingFaults([this] {
            for (const InitializeStep& step : InitializeSteps())
            {
                step.run(*this);
            }
        });
    }
    catch (const std::exception& e)
    {
        LogSafely([&] { LOG_CRITICAL("Got an exception during initialization: {}", e.what()); });
        CrashHandler::ManualCrash("Exception during initialization");
    }
    catch (...)
    {
        LogSafely([] { LOG_CRITICAL("Got an unknown exception during initialization"); });
        CrashHandler::ManualCrash("Unknown exception during initialization");
    }
}

void Client::Terminate()
{
    // Each terminate function runs in table order, with no exception handling around it.
    for (const TerminateStep& step : TerminateSteps())
    {
        step.terminate();
    }
}

void Client::InstallFrameHook()
{
    frameHook_.SetHandler([this](FrameHook::Original original) {
        OnGameFrame();
        original();
    });
    // Without the hook there are simply no frame events.
    frameHook_.Install();
}

void Client::OnGameFrame()
{
    // Fires on the first frame where SAMP's net-game global is non-zero. Once the flag is set,
    // later frames skip the read.
    if (!sampReadyEmitted_ && SAMP::ReadGlobal(samp::globals::kNetGame) != 0)
    {
        sampReadyEmitted_ = true;
        LOG_DEBUG("SAMP is ready");
        events::samp::ready ready;
        Singleton<EventsManager>::Get().Emit(ready);
    }

    std::vector<Task> tasks;
    {
        std::lock_guard lock(taskQueueMutex_);
        // Swapping under the lock lets the tasks run unlocked, so a task can queue more work
        // without deadlocking. That new work runs on the next frame.
        tasks.swap(taskQueue_);
    }
    for (Task& task : tasks)
    {
        // Calling an empty std::function throws, so empty tasks are skipped.
        if (task)
        {
            task();
        }
    }

    events::game::update update;
    Singleton<EventsManager>::Get().Emit(update);
}

void Client::RunInGameThread(Task task)
{
    std::lock_guard lock(taskQueueMutex_);
    taskQueue_.push_back(std::move(task));
}

void Client::Exit()
{
    host::system::ExitProcess(0);
}
