#pragma once

#include "Host/Sim/Scenario/Steps/StepRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::sim
{
    // Every step kind a scenario may use, area by area, in the order the
    // documentation lists them. Names are unique.
    const std::vector<StepRow>& StepRows();

    // The row of a step kind; nullptr for a name no row has.
    const StepRow* FindStepRow(std::string_view name);

    // The Markdown table of the steps, as docs/simulator.md holds it.
    std::string StepsTable();
}
