// Shared by the benchmark programs: default repetitions, a reporter that keeps
// the median time of each benchmark, and the ratio lines printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Console output as usual, and the median real time (seconds) of each
// benchmark remembered by name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.str()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                median[r.run_name.str()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
};

// Command line with defaults: 9 repetitions, only their aggregates shown.
inline std::vector<char *> WithDefaults(int argc, char **argv)
{
    static char reps[] = "--benchmark_repetitions=9";
    static char aggr[] = "--benchmark_report_aggregates_only=true";
    std::vector<char *> args(argv, argv + argc);
    bool hasReps = false, hasAggr = false;
    for (int i = 1; i < argc; ++i) {
        hasReps |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        hasAggr |= std::strncmp(argv[i], "--benchmark_report_aggregates_only", 34) == 0
            || std::strncmp(argv[i], "--benchmark_display_aggregates_only", 35) == 0;
    }
    if (!hasReps)
        args.push_back(reps);
    if (!hasAggr)
        args.push_back(aggr);
    return args;
}

struct Ratio {
    std::string name, measured, baseline;
    double goal;
};

// Prints "name: measured / baseline = ratio (goal <= g) PASS|MISS" for each
// pair both of whose medians were measured; returns the number missed.
inline int PrintRatios(const MedianReporter &rep, const std::vector<Ratio> &ratios)
{
    int missed = 0;
    std::printf("\n%-28s %12s %12s %7s %6s\n", "ratio", "measured", "baseline", "ratio", "goal");
    for (const Ratio &r : ratios) {
        const auto m = rep.median.find(r.measured), b = rep.median.find(r.baseline);
        if (m == rep.median.end() || b == rep.median.end())
            continue;
        const double ratio = m->second / b->second;
        const bool ok = ratio <= r.goal;
        missed += !ok;
        std::printf("%-28s %9.1f us %9.1f us %7.2f <=%.1f %s\n", r.name.c_str(), m->second * 1e6,
                    b->second * 1e6, ratio, r.goal, ok ? "PASS" : "MISS");
    }
    std::fflush(stdout);
    return missed;
}

} // namespace bench
