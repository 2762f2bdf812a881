// The roster's operations on one participant at 10 to 10,000 participants, with a list view
// attached and sorted by name: a join (with the matching leave, so the size stays), an
// announcement from a known participant, a lookup by address, and a rename that moves one
// row. Each is reported against its own cost at 100 participants, and the announcement
// against parsing the record alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "foundation/CClock.h"
#include "participants/CClientList.h"
#include "participants/IRosterView.h"
#include "session/OpenContinue.h"
#include "tests/participants/FakeRosterContext.h"

namespace {

constexpr int kPool = 512;  // joiners, taken in turn

uint32_t AddressOf(int i) {
    return htonl(0x0A000000u + uint32_t(i) + 2);
}

std::vector<uint8_t> Announcement(int i, uint32_t version, const std::string& name,
                                  uint16_t message = kMessageOpenContinue) {
    const uint32_t me = inet_addr("10.255.0.1");
    const clientinfo_t entry{me, 0x0F, 7, 1, 1, 0, 0};
    oc_build_t build;
    build.source.publicAddress = AddressOf(i);
    build.source.sequence = version;
    build.message = message;
    build.version = version;
    build.nickname = name;
    build.entries = {&entry, 1};
    build.versionText = "Zorvi 1.1a8 (en)\nhttps://zorvi.example.org/";
    std::vector<uint8_t> record(1500);
    record.resize(BuildOpenContinue(build, record));
    return record;
}

std::string NameOf(int i) {
    // Spread over the alphabet, so rows land all over the order.
    return std::string(1, char('a' + (i * 7) % 26)) + "participant" + std::to_string(i);
}

class NullView : public IRosterView {
public:
    size_t touched = 0;
    void RowsReset(const std::vector<CClient*>& sorted) override { touched += sorted.size(); }
    void RowInserted(size_t row, CClient&) override { touched += row; }
    void RowRemoved(size_t row, CClient&) override { touched += row; }
    void RowMoved(size_t from, size_t to, CClient&) override { touched += from + to; }
};

// A roster of `size` participants with a view attached, under a clock that stands still.
struct Fixture {
    explicit Fixture(int size) : size(size) {
        SetClock(&clock);
        context.participantLimit = size_t(size) + kPool + 1;
        roster = std::make_unique<CClientList>(context);
        for (int i = 0; i < size; ++i)
            roster->UpdateClient(Announcement(i, 1, NameOf(i)));
        roster->SetView(&view);
    }
    ~Fixture() {
        roster.reset();
        SetClock(nullptr);
    }

    int size;
    CFakeClock clock;
    FakeRosterContext context;
    NullView view;
    std::unique_ptr<CClientList> roster;
};

void BM_JoinAndLeave(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    std::vector<std::vector<uint8_t>> joins, leaves;
    for (int i = 0; i < kPool; ++i) {
        const int who = f.size + 1 + i;
        joins.push_back(Announcement(who, 1, NameOf(who)));
        leaves.push_back(Announcement(who, 1, NameOf(who), kMessageClose));
    }
    size_t next = 0;
    for (auto _ : state) {
        f.roster->UpdateClient(joins[next]);
        f.roster->UpdateClient(leaves[next]);
        next = (next + 1) % kPool;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Announcement(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    // Known participants in a scattered order, each announcing as it does every 3 s.
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < kPool; ++i) {
        const int who = int((uint64_t(i) * 2654435761u) % uint64_t(f.size));
        records.push_back(Announcement(who, 1, NameOf(who)));
    }
    size_t next = 0;
    for (auto _ : state) {
        f.roster->UpdateClient(records[next]);
        next = (next + 1) % kPool;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParseOnly(benchmark::State& state) {
    const auto record = Announcement(1, 1, NameOf(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseOpenContinue(record));
    state.SetItemsProcessed(state.iterations());
}

void BM_Lookup(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    uint64_t i = 0;
    for (auto _ : state) {
        // The session thread's accounting of one datagram: lookup and count under the lock.
        benchmark::DoNotOptimize(
            f.roster->AccountDatagram(AddressOf(int((i * 2654435761u) % uint64_t(f.size))), 100));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RenameMovesOneRow(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    std::vector<std::vector<uint8_t>> renames;
    for (int i = 0; i < kPool; ++i) {
        const int who = int((uint64_t(i) * 2654435761u) % uint64_t(f.size));
        // An equal version is accepted again.
        renames.push_back(Announcement(who, 1, NameOf(who + 13)));
        renames.push_back(Announcement(who, 1, NameOf(who)));
    }
    size_t next = 0;
    for (auto _ : state) {
        f.roster->UpdateClient(renames[next]);
        next = (next + 1) % renames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

const std::vector<int64_t> kSizes = {10, 100, 1000, 10000};
BENCHMARK(BM_JoinAndLeave)->ArgsProduct({kSizes});
BENCHMARK(BM_Announcement)->ArgsProduct({kSizes});
BENCHMARK(BM_Lookup)->ArgsProduct({kSizes});
BENCHMARK(BM_RenameMovesOneRow)->ArgsProduct({kSizes});
BENCHMARK(BM_ParseOnly);

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* name :
         {"BM_JoinAndLeave", "BM_Announcement", "BM_Lookup", "BM_RenameMovesOneRow"}) {
        for (const char* size : {"10", "1000", "10000"})
            pairs.emplace_back(std::string(name) + "/" + size, std::string(name) + "/100");
    }
    pairs.emplace_back("BM_Announcement/100", "BM_ParseOnly");
    return RunWithRatios(argc, argv, pairs);
}
