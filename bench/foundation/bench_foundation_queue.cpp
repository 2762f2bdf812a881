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

#include "bench/RatioReporter.h"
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

}  // namespace

int main(int argc, char** argv) {
    // Medians of the repetitions, since the two threads share the machine.
    return RunWithRatios(argc, argv,
                         {{"BM_CQueue/64/real_time", "BM_StdDeque/64/real_time"},
                          {"BM_CQueue/1024/real_time", "BM_StdDeque/1024/real_time"}});
}
