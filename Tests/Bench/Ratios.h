#pragma once

#include <string>
#include <vector>

// A ratio the benchmark program prints after the run: the mean real time per
// iteration of `subject` divided by that of `baseline`, both measured in the
// same run.
struct BenchRatio
{
    std::string title;
    std::string subject;
    std::string baseline;
};

// Registers a ratio at static-initialisation time.
struct RegisterRatio
{
    RegisterRatio(std::string title, std::string subject, std::string baseline);
};

std::vector<BenchRatio>& RegisteredRatios();
