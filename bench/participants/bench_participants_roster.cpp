// A roster of 200 participants kept current by their announcements, every one arriving each
// 3 seconds: the main thread's cost of applying them and running the roster's pass, against
// parsing the same records alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "foundation/CClock.h"
#include "participants/CClientList.h"
#include "session/OpenContinue.h"
#include "tests/participants/FakeRosterContext.h"

namespace {

constexpr int kParticipants = 200;

std::vector<std::vector<uint8_t>> Announcements(uint32_t version) {
    std::vector<std::vector<uint8_t>> records;
    const uint32_t me = inet_addr("10.1.0.1");
    for (int i = 0; i < kParticipants; ++i) {
        const std::string name = "participant" + std::to_string(i);
        const clientinfo_t entry{me, 0x0F, 7, 1, 1, 0, 0};
        oc_build_t build;
        build.source.publicAddress = htonl(0x0A000000u + uint32_t(i) + 2);
        build.source.sequence = version;
        build.version = version;
        build.nickname = name;
        build.entries = {&entry, 1};
        build.versionText = "Zorvi 1.1a8 (en)\nhttps://zorvi.example.org/";
        std::vector<uint8_t> record(1500);
        record.resize(BuildOpenContinue(build, record));
        records.push_back(std::move(record));
    }
    return records;
}

void BM_RosterUpdate(benchmark::State& state) {
    CFakeClock clock;
    SetClock(&clock);
    {
        FakeRosterContext context;
        CClientList roster(context);
        const auto records = Announcements(1);
        for (const auto& record : records)
            roster.UpdateClient(record);
        for (auto _ : state) {
            // One round of announcements, then the roster's idle pass a second later.
            for (const auto& record : records)
                roster.UpdateClient(record);
            clock.AdvanceMillis(1000);
            roster.DoSpendTime();
        }
        state.SetItemsProcessed(state.iterations() * kParticipants);
    }
    SetClock(nullptr);
}
BENCHMARK(BM_RosterUpdate);

void BM_ParseOnly(benchmark::State& state) {
    const auto records = Announcements(1);
    for (auto _ : state) {
        for (const auto& record : records)
            benchmark::DoNotOptimize(ParseOpenContinue(record));
    }
    state.SetItemsProcessed(state.iterations() * kParticipants);
}
BENCHMARK(BM_ParseOnly);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_RosterUpdate", "BM_ParseOnly"}});
}
