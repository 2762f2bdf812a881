#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints the usual table, keeps every repetition's time per iteration of each benchmark, and
// at the end prints the ratio of each measured benchmark to its baseline from the same run as
// min/median/max over the repetitions. A case that could not run (an error, or a pair whose
// other half ran alone) makes the program fail with the reason, so a benchmark never reports
// success on figures it did not measure.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    struct Spread {
        double min = 0;
        double median = 0;
        double max = 0;
    };

    // Pairs of (measured, baseline) benchmark names as Google Benchmark prints them, without
    // the "repeats:N" part.
    explicit CRatioReporter(std::vector<std::pair<std::string, std::string>> pairs = {})
        : fPairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = NameOf(run);
            if (run.error_occurred) {
                fFailures.push_back(name + ": " + run.error_message);
                continue;
            }
            if (run.iterations <= 0)
                continue;
            // Real time for benchmarks that asked for it (threads, other processes), else CPU.
            const double seconds = run.run_name.time_type.empty() ? run.cpu_accumulated_time
                                                                  : run.real_accumulated_time;
            fTimes[name].push_back(seconds / double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Min/median/max of one benchmark's time per iteration (seconds); false when it did not run.
    bool Times(const std::string& name, Spread& spread) const {
        auto found = fTimes.find(name);
        if (found == fTimes.end() || found->second.empty())
            return false;
        spread = SpreadOf(found->second);
        return true;
    }

    // Ratios of every pair of repetitions, measured i against baseline i.
    bool Ratio(const std::string& measured, const std::string& baseline, Spread& spread) const {
        auto m = fTimes.find(measured);
        auto b = fTimes.find(baseline);
        if (m == fTimes.end() || b == fTimes.end())
            return false;
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(m->second.size(), b->second.size()); ++i) {
            if (b->second[i] > 0)
                ratios.push_back(m->second[i] / b->second[i]);
        }
        if (ratios.empty())
            return false;
        spread = SpreadOf(ratios);
        return true;
    }

    // Prints each pair's ratio; a pair of which only one half ran counts as a failure (a
    // filter that leaves out both halves is fine).
    void PrintRatios() {
        for (const auto& [measured, baseline] : fPairs) {
            const bool haveMeasured = fTimes.count(measured) != 0;
            const bool haveBaseline = fTimes.count(baseline) != 0;
            if (!haveMeasured && !haveBaseline)
                continue;
            Spread ratio;
            if (!Ratio(measured, baseline, ratio)) {
                Fail(measured + " / " + baseline + ": no ratio, one of the two did not run");
                continue;
            }
            PrintSpread("ratio " + measured + " / " + baseline, ratio);
        }
    }

    static void PrintSpread(const std::string& what, const Spread& spread) {
        if (spread.min == spread.max)
            std::printf("%s: %.2f\n", what.c_str(), spread.median);
        else
            std::printf("%s: %.2f (min %.2f, median %.2f, max %.2f)\n", what.c_str(), spread.median,
                        spread.min, spread.median, spread.max);
    }

    void Fail(const std::string& reason) { fFailures.push_back(reason); }

    // Prints every failure on standard error; the program's exit status.
    int ExitStatus() const {
        for (const std::string& failure : fFailures)
            std::fprintf(stderr, "FAILED %s\n", failure.c_str());
        return fFailures.empty() ? 0 : 1;
    }

private:
    static std::string NameOf(const Run& run) {
        benchmark::BenchmarkName name = run.run_name;
        name.repetitions.clear();
        return name.str();
    }

    static Spread SpreadOf(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return {values.front(), values[values.size() / 2], values.back()};
    }

    std::vector<std::pair<std::string, std::string>> fPairs;
    std::map<std::string, std::vector<double>> fTimes;
    std::vector<std::string> fFailures;
};

// main() for a benchmark program that prints ratios; `summary` may print more from the
// reporter (and fail through it) before the exit status is decided.
template <typename Summary>
int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs,
                  Summary summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter(std::move(pairs));
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0)
        reporter.Fail("no benchmark ran");
    reporter.PrintRatios();
    summary(reporter);
    benchmark::Shutdown();
    return reporter.ExitStatus();
}

inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
    return RunWithRatios(argc, argv, std::move(pairs), [](CRatioReporter&) {});
}
