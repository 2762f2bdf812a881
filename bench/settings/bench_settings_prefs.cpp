// Loading the preference block at start-up, from the property list and from the legacy
// settings file, against the plain work underneath: copying the property-list bytes, and
// reading the same records straight from the database.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "foundation/Cdb.h"
#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

// The bytes of a property list saved by the store, or empty when it could not be written
// (the case then fails with the reason).
std::string SavedPropertyList() {
    // Uses TMPDIR when it is set and not empty, otherwise /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvi-bench-XXXXXX";
    // mkdtemp fills in the XXXXXX inside pattern's own buffer; if it fails, the empty result makes
    // both property-list runs skip.
    if (!mkdtemp(pattern.data()))
        return {};
    const std::string folder = pattern;
    CPrefStore file(folder + "/zorvi.plist");
    file.Write("kUsePlist", true);
    for (const char* key : {"kChatMarker", "kClientTTL", "kSessionTimeout", "kVideoSize",
                            "kMaxFrameRate", "kConnTimeout", "kMOTDTimeout", "kMaxPacketSize"})
        file.Write(key, 25);
    file.Write("kVidBannerText", "banner");
    // The store is synced before the file is read back, so the bytes read are what it saved.
    file.Sync();
    std::string bytes;
    if (FILE* in = fopen((folder + "/zorvi.plist").c_str(), "rb")) {
        char chunk[4096];
        // Reads 4096 bytes at a time until fread returns 0; if the file cannot be opened the
        // result stays empty.
        while (std::size_t count = fread(chunk, 1, sizeof(chunk), in))
            bytes.append(chunk, count);
        fclose(in);
    }
    // The folder is removed, so the runs work from the bytes alone.
    std::filesystem::remove_all(folder);
    return bytes;
}

void BM_BaselineCopyPlistBytes(benchmark::State& state) {
    std::string bytes = SavedPropertyList();
    if (bytes.empty()) {
        state.SkipWithError("the property list could not be saved in TMPDIR");
        return;
    }
    for (auto _ : state) {
        std::vector<char> copy(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BaselineCopyPlistBytes);

void BM_LoadBlockFromPlist(benchmark::State& state) {
    std::string bytes = SavedPropertyList();
    if (bytes.empty()) {
        state.SkipWithError("the property list could not be saved in TMPDIR");
        return;
    }
    CPreferences none("");
    CPrefBlock block;
    for (auto _ : state) {
        // A fresh store each iteration, so every load starts empty and costs the same.
        CPrefStore store("");
        if (!store.LoadFromBytes(bytes.data(), bytes.size())) {
            state.SkipWithError("the saved property list does not load");
            break;
        }
        // The property-list store is the first source and the empty preferences the second; the
        // legacy run passes them the other way round.
        block.Load(store, none);
        benchmark::DoNotOptimize(block.GetPacketSize());
    }
}
BENCHMARK(BM_LoadBlockFromPlist);

// Saves a default preference block through preferences over a new database, with an empty property
// store, so the database holds records to read back; the caller releases it with RefDel.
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
    // On this path the database is released before skipping, as it is at the end of a normal run.
    if (!db->IsOpen()) {
        db->RefDel();
        state.SkipWithError("no in-memory database");
        return;
    }
    for (auto _ : state) {
        int32_t sum = 0;
        const void* key;
        const void* data;
        std::size_t keyLength, dataLength;
        // Seq with true starts from the first record and with false goes on from there; the loop
        // runs while Seq returns 0, summing the record lengths.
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
    if (!db->IsOpen()) {
        db->RefDel();
        state.SkipWithError("no in-memory database");
        return;
    }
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

// Each loading run is reported against its own baseline: the property list against copying its
// bytes, the legacy file against reading its records.
int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_LoadBlockFromPlist", "BM_BaselineCopyPlistBytes"},
                          {"BM_LoadBlockFromLegacyFile", "BM_BaselineReadRecords"}});
}
