// Loading the preference block at start-up, from the property list and from the legacy
// settings file, against the plain work underneath: copying the property-list bytes, and
// reading the same records straight from the database.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/Cdb.h"
#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

std::string SavedPropertyList() {
    char path[] = "/tmp/zorvi-bench-XXXXXX";
    std::string folder = mkdtemp(path);
    CPrefStore file(folder + "/zorvi.plist");
    file.Write("kUsePlist", true);
    for (const char* key : {"kChatMarker", "kClientTTL", "kSessionTimeout", "kVideoSize",
                            "kMaxFrameRate", "kConnTimeout", "kMOTDTimeout", "kMaxPacketSize"})
        file.Write(key, 25);
    file.Write("kVidBannerText", "banner");
    file.Sync();
    FILE* in = fopen((folder + "/zorvi.plist").c_str(), "rb");
    std::string bytes;
    char chunk[4096];
    while (std::size_t count = fread(chunk, 1, sizeof(chunk), in))
        bytes.append(chunk, count);
    fclose(in);
    std::system(("rm -rf '" + folder + "'").c_str());
    return bytes;
}

void BM_BaselineCopyPlistBytes(benchmark::State& state) {
    std::string bytes = SavedPropertyList();
    for (auto _ : state) {
        std::vector<char> copy(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BaselineCopyPlistBytes);

void BM_LoadBlockFromPlist(benchmark::State& state) {
    std::string bytes = SavedPropertyList();
    CPreferences none("");
    CPrefBlock block;
    for (auto _ : state) {
        CPrefStore store("");
        store.LoadFromBytes(bytes.data(), bytes.size());
        block.Load(store, none);
        benchmark::DoNotOptimize(block.GetPacketSize());
    }
}
BENCHMARK(BM_LoadBlockFromPlist);

Cdb* LegacyFile() {
    Cdb* db = new Cdb(nullptr, O_RDWR | O_CREAT, 0600);
    CPreferences legacy(db);
    CPrefStore none("");
    CPrefBlock defaults;
    defaults.Save(none, legacy);
    return db;
}

void BM_BaselineReadRecords(benchmark::State& state) {
    Cdb* db = LegacyFile();
    for (auto _ : state) {
        int32_t sum = 0;
        const void* key;
        const void* data;
        std::size_t keyLength, dataLength;
        for (int result = db->Seq(&key, &keyLength, &data, &dataLength, true); result == 0;
             result = db->Seq(&key, &keyLength, &data, &dataLength, false))
            sum += static_cast<int32_t>(dataLength);
        benchmark::DoNotOptimize(sum);
    }
    db->RefDel();
}
BENCHMARK(BM_BaselineReadRecords);

void BM_LoadBlockFromLegacyFile(benchmark::State& state) {
    Cdb* db = LegacyFile();
    CPreferences legacy(db);
    CPrefStore none("");
    CPrefBlock block;
    for (auto _ : state) {
        block.Load(none, legacy);
        benchmark::DoNotOptimize(block.GetPacketSize());
    }
    db->RefDel();
}
BENCHMARK(BM_LoadBlockFromLegacyFile);

}  // namespace

BENCHMARK_MAIN();
