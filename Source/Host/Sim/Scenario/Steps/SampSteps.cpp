// Steps of samp.dll: its net game object, chat input and dialogs.
#include "Host/Sim/Scenario/Steps/StepRow.h"
#include "Host/Sim/Scenario/Steps/StepValues.h"
#include "Host/Sim/World/FakeSamp.h"

namespace host::sim
{
    namespace
    {
        void RunNetGame(const bool& exists, const StepContext&)
        {
            FakeSamp::Instance().SetNetGame(exists);
        }

        void RunInputOpen(const bool& open, const StepContext&)
        {
            FakeSamp::Instance().SetInputOpen(open);
        }

        void RunDialogOpen(const bool& open, const StepContext&)
        {
            FakeSamp::Instance().SetDialogOpen(open);
        }
    }

    std::vector<StepRow> SampStepRows()
    {
        return {
            MakeStepRow("net_game", &step_values::Flag, &RunNetGame,
                        {{"true|false"}, "SA:MP creates its net game object, or the pointer goes null again",
                         {"net_game"}}),
            MakeStepRow("samp_input_open", &step_values::Flag, &RunInputOpen,
                        {{"true|false"}, "SA:MP's chat input is open (`pCmdWindow` + 0x14E0)", {"samp_input_open"}}),
            MakeStepRow("samp_dialog_open", &step_values::Flag, &RunDialogOpen,
                        {{"true|false"}, "a SA:MP dialog is shown (`pDialog` + 0x28)", {"samp_dialog_open"}}),
        };
    }
}
