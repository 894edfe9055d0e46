// Runs every registered benchmark, then prints each registered ratio of a
// subject against its baseline from the same run.
#include "Ratios.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>

std::vector<BenchRatio>& RegisteredRatios()
{
    static std::vector<BenchRatio> ratios;
    return ratios;
}

RegisterRatio::RegisterRatio(std::string title, std::string subject, std::string baseline)
{
    RegisteredRatios().push_back({std::move(title), std::move(subject), std::move(baseline)});
}

namespace
{
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs)
            {
                if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                {
                    times_[run.run_name.function_name] =
                        run.real_accumulated_time / static_cast<double>(run.iterations);
                }
            }
        }

        void PrintRatios() const
        {
            fmt::print("\nRatios (subject time / baseline time, same run):\n");
            for (const BenchRatio& ratio : RegisteredRatios())
            {
                auto subject = times_.find(ratio.subject);
                auto baseline = times_.find(ratio.baseline);
                if (subject == times_.end() || baseline == times_.end() || baseline->second <= 0)
                {
                    fmt::print("  {:<60} not measured\n", ratio.title);
                    continue;
                }
                fmt::print("  {:<60} {:>8.2f}x  ({:.1f} ns vs {:.1f} ns)\n", ratio.title,
                           subject->second / baseline->second, subject->second * 1e9,
                           baseline->second * 1e9);
            }
        }

    private:
        std::map<std::string, double> times_;
    };
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
