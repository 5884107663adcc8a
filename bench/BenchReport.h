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
    std::map<std::string, double> median;    // real (wall) time, seconds
    std::map<std::string, double> medianCpu; // counter cpu_us when present, seconds
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            const bool take = (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                || (r.run_type == Run::RT_Iteration && r.repetitions <= 1);
            if (!take || r.error_occurred)
                continue;
            median[r.run_name.str()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            // This thread's CPU time in the measured stretch (counter cpu_us),
            // else the process CPU time of the whole loop.
            const auto c = r.counters.find("cpu_us");
            if (c != r.counters.end())
                medianCpu[r.run_name.str()] = c->second.value * 1e-6;
            else
                medianCpu[r.run_name.str()] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
};

// Command line with defaults: 12 repetitions, run in random order across the
// benchmarks (so that the load of a shared machine falls on all of them
// alike), only their aggregates shown.
inline std::vector<char *> WithDefaults(int argc, char **argv)
{
    static char reps[] = "--benchmark_repetitions=12";
    static char aggr[] = "--benchmark_report_aggregates_only=true";
    static char shuffle[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char *> args(argv, argv + argc);
    bool hasReps = false, hasAggr = false, hasShuffle = false;
    for (int i = 1; i < argc; ++i) {
        hasReps |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        hasAggr |= std::strncmp(argv[i], "--benchmark_report_aggregates_only", 34) == 0
            || std::strncmp(argv[i], "--benchmark_display_aggregates_only", 35) == 0;
        hasShuffle |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    if (!hasReps)
        args.push_back(reps);
    if (!hasAggr)
        args.push_back(aggr);
    if (!hasShuffle)
        args.push_back(shuffle);
    return args;
}

struct Ratio {
    std::string name, measured, baseline;
    double goal;
};

// Prints, for each pair both of whose medians were measured, the medians and
// their ratio, and whether the goal is met; returns the number missed. With
// CPU times (the counter cpu_us) the goal is judged on them, as the machine's
// load inflates wall times; the wall-time ratio is printed beside.
inline int PrintRatios(const MedianReporter &rep, const std::vector<Ratio> &ratios)
{
    int missed = 0;
    std::printf("\n%-30s %10s %10s %6s | %10s %10s %6s | %5s\n", "ratio (medians)", "cpu", "base cpu", "ratio",
                "wall", "base wall", "ratio", "goal");
    for (const Ratio &r : ratios) {
        const auto m = rep.median.find(r.measured), b = rep.median.find(r.baseline);
        if (m == rep.median.end() || b == rep.median.end()) {
            std::printf("%-30s not measured\n", r.name.c_str());
            continue;
        }
        const double wallRatio = m->second / b->second;
        const auto mc = rep.medianCpu.find(r.measured), bc = rep.medianCpu.find(r.baseline);
        const bool haveCpu = mc != rep.medianCpu.end() && bc != rep.medianCpu.end();
        const double cpuRatio = haveCpu ? mc->second / bc->second : 0;
        const bool noGoal = r.goal <= 0; // shown for information
        const bool ok = noGoal || (haveCpu ? cpuRatio : wallRatio) <= r.goal;
        missed += !ok;
        if (haveCpu)
            std::printf("%-30s %7.1f us %7.1f us %6.2f |", r.name.c_str(), mc->second * 1e6, bc->second * 1e6,
                        cpuRatio);
        else
            std::printf("%-30s %10s %10s %6s |", r.name.c_str(), "-", "-", "-");
        if (noGoal)
            std::printf(" %7.1f us %7.1f us %6.2f | no goal\n", m->second * 1e6, b->second * 1e6, wallRatio);
        else
            std::printf(" %7.1f us %7.1f us %6.2f | <=%.1f %s\n", m->second * 1e6, b->second * 1e6, wallRatio,
                        r.goal, ok ? "PASS" : "MISS");
    }
    std::fflush(stdout);
    return missed;
}

} // namespace bench
