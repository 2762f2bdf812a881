#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints the usual table, remembers each benchmark's CPU time per iteration, and at the end
// prints the ratio of each measured benchmark to its baseline from the same run.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of (measured, baseline) benchmark names, as Google Benchmark prints them.
    explicit CRatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : fPairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                fTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        for (const auto& [measured, baseline] : fPairs) {
            auto m = fTimes.find(measured);
            auto b = fTimes.find(baseline);
            if (m == fTimes.end() || b == fTimes.end() || b->second <= 0)
                continue;
            std::printf("ratio %s / %s: %.2f\n", measured.c_str(), baseline.c_str(),
                        m->second / b->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> fPairs;
    std::map<std::string, double> fTimes;
};

// main() for a benchmark program that prints ratios.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
