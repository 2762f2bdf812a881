// Property-list files of any content, read the way the preference store and the preference
// block read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

// Aborts so that the fuzzer records any broken bound as a crash.
void Check(bool condition) {
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty path leaves the store to be filled only from the input bytes.
    CPrefStore store("");
    store.LoadFromBytes(reinterpret_cast<const char*>(data), size);
    // Every key is read through every overload, so each stored kind gets tried against each value
    // type.
    const char* keys[] = {"kUsePlist",     "kMaxPacketSize", "kNickName",  "kFilterSettings",
                          "Window_134",    "kVidBannerText", "kLogViewer", "kVideoSize",
                          "kMaxFrameRate", "kFlagName"};
    for (const char* key : keys) {
        int number;
        bool flag;
        char text[16];
        uint8_t buffer[16];
        std::size_t length = 0;
        std::vector<uint8_t> block;
        pref_rect_t rect;
        store.Read(key, &number);
        store.Read(key, &flag);
        // A successful read must leave text terminated within its 16 bytes.
        if (store.Read(key, text, sizeof(text)) == 0)
            Check(std::strlen(text) < sizeof(text));
        // A successful read must not report more bytes than the buffer holds.
        if (store.Read(key, buffer, sizeof(buffer), &length) == 0)
            Check(length <= sizeof(buffer));
        store.Read(key, &block);
        store.Read(key, &rect);
    }
    // The block reads both sources and must clamp each value into its range, for example a video
    // size of 1 to 8 or a packet size of 400 to 1500.
    CPreferences legacy("");
    CPrefBlock block;
    block.Load(store, legacy);
    Check(block.GetVideoSize() >= 1 && block.GetVideoSize() <= 8);
    Check(block.GetPacketSize() >= 400 && block.GetPacketSize() <= 1500);
    Check(std::strlen(block.GetVidBannerText()) < 64);
    Check(std::strlen(block.GetLogViewer()) < 1024);
    return 0;
}
