#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Runs the benchmarks, then prints each measured case against its baseline from the same run
// as a ratio of CPU times (the machine may be shared) (how many copies of the same buffers one pass
// costs).
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                fTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
        for (const auto& [measured, baseline] : pairs) {
            const auto m = fTimes.find(measured);
            const auto b = fTimes.find(baseline);
            if (m == fTimes.end() || b == fTimes.end() || b->second <= 0)
                continue;
            std::printf("ratio %s / %s = %.1f\n", measured.c_str(), baseline.c_str(),
                        m->second / b->second);
        }
    }

private:
    std::map<std::string, double> fTimes;
};

inline int RunWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(pairs);
    benchmark::Shutdown();
    return 0;
}
