/*
 * Holds the single simulated process: its configuration and the DLL's entry points, the loader
 * notifications, and a virtual millisecond clock that frames and yields advance, from which
 * DebuggerPresent is derived. Exit ends the browser engine, notifies the DLL once if asked,
 * records the exit, flushes the output and calls _exit. Key state lives in two sets behind their
 * own mutex, while the clock and keyboard layout are atomics that any thread may read.
 */
#include "Host/Sim/World/Process.h"

#include "Host/Sim/Browser/EngineTrace.h"
#include "Host/Sim/Scenario/Trace.h"

#include <cstdio>
#include <exception>
#include <thread>

#include <unistd.h>

namespace host::sim
{
    Process& Process::Current()
    {
        static Process process;
        return process;
    }

    void Process::Configure(ProcessConfig config, DllEntry dll)
    {
        config_ = std::move(config);
        dll_ = std::move(dll);
        // The start layout is copied into the atomic, so SetKeyboardLayout later changes it while
        // Config still reports the starting value.
        keyboardLayout_ = config_.keyboardLayout;
    }

    void Process::Attach()
    {
        if (dll_.processAttach)
        {
            dll_.processAttach();
        }
    }

    void Process::DetachForUnload()
    {
        trace::Record({{"type", "unload"}});
        // While set, an Exit called from inside processDetach does not notify the DLL a second
        // time.
        detaching_ = true;
        if (dll_.processDetach)
        {
            dll_.processDetach(false);
        }
        detaching_ = false;
    }

    void Process::Exit(std::uint32_t code, bool notify)
    {
        // Windows ends every other thread of the process before the DLLs
        // hear of the exit, and the engine's processes with the game's (they
        // run in its job): the engine and its threads end first here too.
        EndBrowserEngine();
        if (notify && !detaching_ && dll_.processDetach)
        {
            detaching_ = true;
            // Exceptions from the DLL are caught so the exit is still recorded and the process
            // still ends with `code`.
            try
            {
                dll_.processDetach(true);
            }
            catch (const std::exception& e)
            {
                trace::Record({{"type", "detach_error"}, {"what", e.what()}});
            }
            catch (...)
            {
                trace::Record({{"type", "detach_error"}, {"what", "unknown exception"}});
            }
        }
        trace::Record({{"type", "exit"}, {"code", code}, {"how", notify ? "exit" : "terminate"}});
        trace::Close();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips static destructors and atexit handlers, which is why the trace is closed and
        // the streams flushed first.
        _exit(static_cast<int>(code));
    }

    void Process::AdvanceFrame() noexcept
    {
        clockMs_ += kFrameTimeMs;
    }

    void Process::Yield()
    {
        // Each yield moves time on by 1 ms, so a loop that yields while polling the clock sees it
        // advance.
        ++clockMs_;
        std::this_thread::yield();
    }

    bool Process::DebuggerPresent() const noexcept
    {
        // E.g. with attachment at 500 ms, 31 frames (496 ms) report no debugger and 32 frames (512
        // ms) report one.
        return config_.debuggerAttachesAtMs && NowMs() - kClockStartMs >= *config_.debuggerAttachesAtMs;
    }
}

namespace host::sim
{
    void Process::SetKeyDown(std::uint32_t virtualKey, bool down)
    {
        std::lock_guard lock(keysMutex_);
        if (down)
        {
            const bool toggle = virtualKey == 0x14 || virtualKey == 0x90 || virtualKey == 0x91;
            // Only a fresh press flips the toggle, not a repeated down while the key is held:
            // erase returning 1 turns it off, otherwise it is turned on.
            if (toggle && !keysDown_.contains(virtualKey) && !keysToggled_.erase(virtualKey))
            {
                keysToggled_.insert(virtualKey);
            }
            keysDown_.insert(virtualKey);
        }
        else
        {
            // Releasing a key leaves its toggle state as it is.
            keysDown_.erase(virtualKey);
        }
    }

    bool Process::IsKeyDown(std::uint32_t virtualKey) const
    {
        std::lock_guard lock(keysMutex_);
        return keysDown_.contains(virtualKey);
    }

    bool Process::IsKeyToggled(std::uint32_t virtualKey) const
    {
        std::lock_guard lock(keysMutex_);
        return keysToggled_.contains(virtualKey);
    }
}
