// Steps of the game executable: its frames, its front-end menu and its state.
#include "Host/Public/Code.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Public/Memory.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/Process.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <thread>

namespace host::sim
{
    namespace
    {
        // Calls the game's frame routine through its descriptor. Both frame steps call it once per
        // frame, after the virtual clock has moved and before the game draws.
        void CallFrameRoutine()
        {
            game::functions::kFrameRoutine.Call();
        }

        // Only sets the flag on the fake game. No trace record is written here, because the game
        // records the change itself.
        void WriteMenuOpen(bool open)
        {
            FakeGame::Instance().SetMenuOpen(open);
        }

        // Accepts 0 up to the largest int64, so the cast to uint64 never wraps. A count of 0 is
        // valid: no frame runs, but RunFrames still writes its record.
        std::uint64_t FrameCount(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::uint64_t>(
                step_values::Whole(value, 0, std::numeric_limits<std::int64_t>::max(), step, "a count"));
        }

        // Each frame keeps one order: the clock moves, then the frame routine runs, then the frame
        // is drawn. The routine therefore sees the new time, and drawing shows what the routine
        // just did.
        void RunFrames(const std::uint64_t& count, const StepContext&)
        {
            for (std::uint64_t i = 0; i < count; ++i)
            {
                Process::Current().AdvanceFrame();
                CallFrameRoutine();
                FakeGame::Instance().RenderFrame();
            }
            // The record holds both the frames this step ran and the fake game's running total
            // over the whole scenario.
            trace::Record({{"type", "frames"}, {"count", count}, {"total", FakeGame::Instance().FramesRun()}});
        }

        // Frames at the game's own pace for a while of real time, for the
        // parts of the system that work in real time beside them (sockets,
        // audio devices).
        std::chrono::milliseconds PlayTime(const nlohmann::json& value, std::string_view step)
        {
            // The cap of 600000 ms (ten minutes) bounds how long one step can block the runner.
            return std::chrono::milliseconds(
                step_values::Whole(value, 0, 600'000, step, "milliseconds from 0 to 600000"));
        }

        // Frames are due at the fixed times start, start + frameTime, start + 2·frameTime, and so
        // on, not a fixed sleep after each frame. A late frame therefore makes the following ones
        // run back to back, and none is dropped. The count is time divided by frameTime, rounded
        // up. With a frame time of 20 ms and time 50, frames run at 0, 20 and 40: three frames. A
        // time of 0 runs none.
        void RunPlay(const std::chrono::milliseconds& time, const StepContext&)
        {
            using Clock = std::chrono::steady_clock;
            const auto frameTime = std::chrono::milliseconds(Process::kFrameTimeMs);
            const Clock::time_point start = Clock::now();
            std::uint64_t count = 0;
            for (Clock::time_point next = start; next - start < time; next += frameTime)
            {
                // For the first frame, next equals start, so this returns at once.
                std::this_thread::sleep_until(next);
                Process::Current().AdvanceFrame();
                CallFrameRoutine();
                FakeGame::Instance().RenderFrame();
                ++count;
            }
            // count is the number of frames this loop actually ran, which the record reports
            // beside the total.
            trace::Record({{"type", "frames"}, {"count", count}, {"total", FakeGame::Instance().FramesRun()}});
        }

        // Any 32-bit value is accepted, so the cast cannot truncate.
        std::uint32_t GameState(const nlohmann::json& value, std::string_view step)
        {
            return static_cast<std::uint32_t>(step_values::Whole(value, 0, std::numeric_limits<std::uint32_t>::max(),
                                                                 step, "a game state from 0 to 0xFFFFFFFF"));
        }

        void RunGameState(const std::uint32_t& state, const StepContext&)
        {
            // Stores the state on the fake game. This function writes no trace record of its own.
            FakeGame::Instance().SetGameState(state);
        }

        void RunMenu(const bool& open, const StepContext&)
        {
            // The game records the change itself.
            WriteMenuOpen(open);
        }
    }

    // Each row ties a step name to a parser, which checks the JSON value and turns it into a typed
    // value, and to a runner, which gets that value with the step context. It also carries help:
    // the argument forms, a description and the trace types listed for the step. The frame time is
    // formatted into the help, so the text follows Process::kFrameTimeMs.
    std::vector<StepRow> GameStepRows()
    {
        return {
            MakeStepRow("frames", &FrameCount, &RunFrames,
                        {{"N"},
                         fmt::format("the game's frame routine (0x53BEE0) runs N times; before each frame the virtual "
                                     "clock moves by the frame time, {} ms; after it the game draws through the device "
                                     "stored at 0xC97C28: Clear to the background, BeginScene, the loading screen "
                                     "(0x58FF60, 0x590370) while loading, the radar's two sprites while playing with a "
                                     "`radar` rectangle, SA:MP's chat window while `pChatWindow` "
                                     "is set, EndScene, Present",
                                     Process::kFrameTimeMs),
                         {"frames", "present", "radar_draw"}}),
            MakeStepRow("play_ms", &PlayTime, &RunPlay,
                        {{"N"},
                         fmt::format("`frames` at the game's pace for N milliseconds of real time: a frame every {} "
                                     "ms (none is skipped when one runs late), for the parts of the system that run "
                                     "in real time beside the game (the voice server, the audio devices)",
                                     Process::kFrameTimeMs),
                         {"frames", "present"}}),
            MakeStepRow("menu", &step_values::Flag, &RunMenu,
                        {{"true|false"}, "the game's front-end menu is active (0xBA6748 + 0x5C)", {"menu"}}),
            MakeStepRow("game_state", &GameState, &RunGameState,
                        {{"N"},
                         "the game's state (0xC8D4C0, 32 bits) becomes N; 9 is playing, where the game draws its "
                         "radar",
                         {"game_state"}}),
        };
    }
}
