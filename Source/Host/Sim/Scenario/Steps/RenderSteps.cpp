// Steps of the game's drawing: saved frames, the loading screen and device
// resets.
#include "Host/Public/Direct3D9.h"
#include "Host/Public/GameDescriptors.h"
#include "Host/Sim/Render/D3D9Codes.h"
#include "Host/Sim/Render/FakeDevice.h"
#include "Host/Sim/Render/PngCodec.h"
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/Scenario/Trace.h"
#include "Host/Sim/World/FakeGame.h"
#include "Host/Sim/World/FakeRenderWare.h"
#include "Host/Sim/World/Process.h"

#include <fmt/format.h>

#include <optional>

namespace host::sim
{
    namespace
    {
        // A step that cannot do its work records why (the process goes on,
        // as an exception here would pass through the client's hooks).
        void RecordFailure(std::string_view type, const std::string& why)
        {
            // The record keeps the step's type but carries an "error" field instead of its normal
            // fields; each caller returns right after it.
            trace::Record({{"type", type}, {"error", why}});
        }

        // Shared by "screenshot" and "reset", both of which need FakeRenderWare's device.
        constexpr const char* kNoDevice = "the game has no device (RenderWare is not initialised)";

        // A file name in the run folder: no folders, nothing that leaves it.
        std::string ScreenshotName(const nlohmann::json& value, std::string_view step)
        {
            const std::string name = step_values::Text(value, step);
            // Rejects empty names, any '/', '\\' or ':', and any "..", even inside a name such as
            // "a..png".
            const bool plain = !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
                               name.find("..") == std::string::npos;
            // The size test needs at least one character before ".png": ".png" (4 characters)
            // fails and "a.png" (5) passes. The suffix test is case-sensitive, so "a.PNG" fails.
            if (!plain || name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0)
            {
                throw StepValueError(fmt::format("{:?} takes a file name ending in .png, without folders or \"..\"", step));
            }
            return name;
        }

        void RunScreenshot(const std::string& name, const StepContext&)
        {
            const FakeDevice* device = FakeRenderWare::Instance().Device();
            if (device == nullptr)
            {
                RecordFailure("screenshot", kNoDevice);
                return;
            }
            // Without a presented frame there is nothing to save, so the step records a failure
            // rather than writing an empty image.
            const std::optional<png::Image>& frame = device->LastPresentedFrame();
            if (!frame)
            {
                RecordFailure("screenshot", "no frame has been presented yet");
                return;
            }
            // The checked name cannot leave the run folder, so the joined path stays inside
            // runDir.
            const std::filesystem::path path = Process::Current().Config().runDir / name;
            std::string error;
            // png::Write reports failure through its return value and the error text, which is
            // passed on into the trace.
            if (!png::Write(path, *frame, &error))
            {
                RecordFailure("screenshot", fmt::format("cannot write {}: {}", path.string(), error));
                return;
            }
            // On success the trace carries the full path written and the frame's size in pixels.
            trace::Record({{"type", "screenshot"},
                           {"path", path.string()},
                           {"width", frame->width},
                           {"height", frame->height}});
        }

        // A percentage, or false for the end of loading.
        std::optional<float> LoadingValue(const nlohmann::json& value, std::string_view step)
        {
            // Only false means the end of loading. true is not a number, so it falls through to
            // the error below.
            if (value.is_boolean() && !value.get<bool>())
            {
                return std::nullopt;
            }
            // Both ends are inclusive: 0 and 100 pass, -1 and 100.5 fail. Integers are accepted
            // too, since is_number covers them.
            if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 100.0)
            {
                throw StepValueError(fmt::format("{:?} takes a percentage from 0 to 100, or false", step));
            }
            // The value is narrowed to float, the type that FakeGame::SetLoading takes.
            return value.get<float>();
        }

        void RunLoading(const std::optional<float>& progress, const StepContext&)
        {
            if (progress)
            {
                FakeGame::Instance().SetLoading(*progress);
            }
            else
            {
                FakeGame::Instance().StopLoading();
            }
        }

        // Returns whether the device should refuse: "fail" gives true and "ok" gives false. A
        // non-string value never compares equal, so it throws.
        bool ResetRefused(const nlohmann::json& value, std::string_view step)
        {
            if (value == "ok" || value == "fail")
            {
                return value == "fail";
            }
            throw StepValueError(fmt::format("{:?} takes \"ok\" or \"fail\"", step));
        }

        void RunReset(const bool& refused, const StepContext&)
        {
            FakeDevice* gameDevice = FakeRenderWare::Instance().Device();
            if (gameDevice == nullptr)
            {
                RecordFailure("game_reset", kNoDevice);
                return;
            }
            FakeDevice& device = *gameDevice;
            // The refusal is set just for this one reset call.
            device.RefuseResets(refused);
            // The game resets whatever device it keeps, with its own present
            // parameters.
            const d3d9::HResult result = d3d9::slots::kReset.Call(game::data::kD3DDevice.Read(),
                                                                  FakeRenderWare::Instance().PresentParameters());
            // Cleared right after the call, so a "fail" step leaves no refusal in place for any
            // later reset.
            device.RefuseResets(false);
            // The result code is recorded as text whether the reset succeeded or was refused.
            trace::Record({{"type", "game_reset"}, {"result", d3d9_codes::ResultText(result)}});
        }
    }

    // "reset" is listed with both "reset" and "game_reset"; only the latter is recorded in this
    // file, by RunReset.
    std::vector<StepRow> RenderStepRows()
    {
        return {
            MakeStepRow("screenshot", &ScreenshotName, &RunScreenshot,
                        {{"NAME.png"},
                         "the last frame the device presented is saved as a PNG file in the run folder (a plain file "
                         "name: no folders, no \"..\")",
                         {"screenshot"}}),
            MakeStepRow("loading", &LoadingValue, &RunLoading,
                        {{"P", "false"},
                         "the game is loading at P percent (0xBAB330), so that its frames draw the loading screen; "
                         "false: it has finished loading",
                         {"loading"}}),
            MakeStepRow("reset", &ResetRefused, &RunReset,
                        {{"\"ok\"", "\"fail\""},
                         "the game resets the device stored at 0xC97C28 with its present parameters; \"fail\": the "
                         "device refuses with E_OUTOFMEMORY and keeps its state",
                         {"reset", "game_reset"}}),
        };
    }
}
