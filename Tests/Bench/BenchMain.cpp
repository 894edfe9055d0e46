// Runs every registered benchmark, then prints each registered ratio of a
// subject against its baseline from the same run.
#include "Ratios.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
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
                    // With --benchmark_repetitions, each side keeps its
                    // fastest repetition: noise on a shared machine only adds.
                    const auto iterations = static_cast<double>(run.iterations);
                    const Times times{run.real_accumulated_time / iterations, run.cpu_accumulated_time / iterations};
                    auto [kept, inserted] = times_.try_emplace(run.run_name.function_name, times);
                    if (!inserted)
                    {
                        kept->second.real = std::min(kept->second.real, times.real);
                        kept->second.cpu = std::min(kept->second.cpu, times.cpu);
                    }
                }
            }
        }

        void PrintRatios() const
        {
            // Real time is the measure; the time the benchmark thread spent on
            // a processor is shown beside it, as it is steadier on a busy machine.
            fmt::print("\nRatios (subject time / baseline time, same run; real time, then processor time):\n");
            for (const BenchRatio& ratio : RegisteredRatios())
            {
                auto subject = times_.find(ratio.subject);
                auto baseline = times_.find(ratio.baseline);
                if (subject == times_.end() || baseline == times_.end() || baseline->second.real <= 0 ||
                    baseline->second.cpu <= 0)
                {
                    fmt::print("  {:<60} not measured\n", ratio.title);
                    continue;
                }
                const Times& a = subject->second;
                const Times& b = baseline->second;
                fmt::print("  {:<60} {:>8.2f}x  ({:.1f} ns vs {:.1f} ns)   cpu {:.2f}x  ({:.1f} ns vs {:.1f} ns)\n",
                           ratio.title, a.real / b.real, a.real * 1e9, b.real * 1e9, a.cpu / b.cpu, a.cpu * 1e9,
                           b.cpu * 1e9);
            }
        }

    private:
        // Seconds per iteration.
        struct Times
        {
            double real;
            double cpu;
        };
        std::map<std::string, Times> times_;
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
