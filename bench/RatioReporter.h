#pragma once

// Console reporter that keeps each benchmark's time per iteration, so a benchmark's main can print
// ours-versus-reference ratios after the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The median of times a benchmark kept itself; 0 when there are none.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark; otherwise its single run.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians.count(name))
                times[name] = run.GetAdjustedRealTime();
        }
        for (const auto& median : medians)
            times[median.first] = median.second;
    }

    // Prints "what  a ms / b ms = ratio"; nothing when either benchmark did not run.
    void printRatio(const char* what, const std::string& ours, const std::string& theirs,
                    int width = 46) const
    {
        const auto a = times.find(ours);
        const auto b = times.find(theirs);
        if (a == times.end() || b == times.end() || b->second <= 0)
            return;
        std::printf("%-*s %10.3f ms / %10.3f ms = %.2f\n", width, what, a->second, b->second,
                    a->second / b->second);
    }

    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};
