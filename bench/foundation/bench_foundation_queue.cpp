// CQueue hand-over between a producer and a consumer thread, against a plain std::mutex +
// std::deque queue doing the same copies in the same run. Prints the time ratio per item size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CQueue.h"

namespace {

constexpr int kItemsPerIteration = 10000;

// The baseline: the same copying hand-over with the standard library's parts.
class StdQueue {
public:
    void Add(const void* item, int size) {
        std::vector<uint8_t> copy(static_cast<const uint8_t*>(item),
                                  static_cast<const uint8_t*>(item) + size);
        {
            std::lock_guard lock(fMutex);
            fItems.push_back(std::move(copy));
        }
        fCond.notify_all();
    }
    std::vector<uint8_t> Get() {
        std::unique_lock lock(fMutex);
        fCond.wait(lock, [this] { return !fItems.empty(); });
        std::vector<uint8_t> item = std::move(fItems.front());
        fItems.pop_front();
        return item;
    }

private:
    std::mutex fMutex;
    std::condition_variable fCond;
    std::deque<std::vector<uint8_t>> fItems;
};

void BM_CQueue(benchmark::State& state) {
    const int size = int(state.range(0));
    std::vector<uint8_t> item(size_t(size), 0x5A);
    CQueue queue;
    for (auto _ : state) {
        std::thread producer([&] {
            for (int i = 0; i < kItemsPerIteration; ++i)
                queue.Add(item.data(), size);
        });
        for (int i = 0; i < kItemsPerIteration; ++i) {
            int got = 0;
            auto copy = queue.Get(&got, true);
            benchmark::DoNotOptimize(copy.get());
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItemsPerIteration);
}

void BM_StdDeque(benchmark::State& state) {
    const int size = int(state.range(0));
    std::vector<uint8_t> item(size_t(size), 0x5A);
    StdQueue queue;
    for (auto _ : state) {
        std::thread producer([&] {
            for (int i = 0; i < kItemsPerIteration; ++i)
                queue.Add(item.data(), size);
        });
        for (int i = 0; i < kItemsPerIteration; ++i) {
            auto copy = queue.Get();
            benchmark::DoNotOptimize(copy.data());
        }
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kItemsPerIteration);
}

// Repeated: the ratio takes the median of each side.
BENCHMARK(BM_CQueue)->Arg(64)->Arg(1024)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_StdDeque)->Arg(64)->Arg(1024)->UseRealTime()->Repetitions(5);

// Prints as usual and remembers each run's time by item size; the ratio uses the median of
// the repetitions, since the two threads share the machine with whatever else runs.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string& family = run.run_name.function_name;
            const std::string& size = run.run_name.args;
            if (family == "BM_CQueue")
                fQueue[size].push_back(run.GetAdjustedRealTime());
            else if (family == "BM_StdDeque")
                fBaseline[size].push_back(run.GetAdjustedRealTime());
        }
    }
    void PrintRatios() const {
        for (const auto& [size, queueTimes] : fQueue) {
            auto baseline = fBaseline.find(size);
            if (baseline == fBaseline.end())
                continue;
            const double base = Median(baseline->second);
            if (base <= 0)
                continue;
            std::printf("ratio CQueue / std::mutex+std::deque, %s-byte items: %.2f\n", size.c_str(),
                        Median(queueTimes) / base);
        }
    }

private:
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::vector<double>> fQueue;
    std::map<std::string, std::vector<double>> fBaseline;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
