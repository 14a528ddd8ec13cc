#pragma once

// The benchmarks' own main: Google Benchmark's console table, then, for each family of held-key
// benchmarks that ran with one and with sixteen keys held, how one held note compares with a
// sixteenth of sixteen (the cost of a voice alone against its share of a full chord).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kestavon
{

class HeldKeysReporter : public benchmark::ConsoleReporter
{
public:
    // Colour on a terminal only, as the library's own console table does by default.
    HeldKeysReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            const auto name = run.benchmark_name();
            const auto voicesAt = name.find("/voices:");
            if (run.run_type != Run::RT_Iteration || run.error_occurred || voicesAt == std::string::npos)
                continue;
            const int voices = std::stoi(name.substr(voicesAt + 8));
            if (voices != 1 && voices != 16)
                continue;
            seconds[{ name.substr(0, name.find('/')) + ", " + run.report_label + " patch", voices }].push_back(
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (auto& [key, one] : seconds)
        {
            const auto sixteen = seconds.find({ key.first, 16 });
            if (key.second != 1 || sixteen == seconds.end())
                continue;
            const double ratio = median(one) / (median(sixteen->second) / 16);
            char figure[32];
            std::snprintf(figure, sizeof figure, "%.2f", ratio);
            GetOutputStream() << key.first << ": one held note costs " << figure
                              << " times a sixteenth of sixteen held notes\n";
        }
    }

private:
    // Of repeated runs the middle one, which a run slowed by a busy machine does not move.
    static double median(std::vector<double>& times)
    {
        std::sort(times.begin(), times.end());
        const auto middle = times.size() / 2;
        return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

    // (family and patch, keys held) -> CPU seconds per iteration of each run
    std::map<std::pair<std::string, int>, std::vector<double>> seconds;
};

inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    HeldKeysReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace kestavon
