// Legacy settings records of any size and content, as an old or damaged Settings file may
// hold them, read by everything that reads that file.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Cdb.h"
#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

// 18 item codes, picked by the item byte modulo 18.
constexpr uint32_t kItems[] = {
    PrefCode("CHTM"), PrefCode("CTTL"), PrefCode("SESS"), PrefCode("COPN"), PrefCode("VIDS"),
    PrefCode("MAXF"), PrefCode("CQIT"), PrefCode("MOTD"), PrefCode("IPAD"), PrefCode("LVAP"),
    PrefCode("PKSZ"), PrefCode("BTXT"), PrefCode("FLGN"), PrefCode("FLAG"), PrefCode("FILT"),
    PrefCode("NICK"), PrefCode("BOSS"), PrefCode("TYPE")};
// 4 classes, picked by the class byte modulo 4. The high bit of that byte also selects an odd key
// length.
constexpr uint32_t kClasses[] = {kPrefClassSetting, kPrefClassString, kPrefClassHandle,
                                 PrefCode("DNAM")};

void Check(bool condition) {
    if (!condition)
        abort();
}

}  // namespace

// Input: records of [class selector][item selector][length][value bytes...].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cdb* db = new Cdb(nullptr, O_RDWR | O_CREAT, 0600);
    std::size_t at = 0;
    // Each record needs its 3 header bytes, and a trailing fragment shorter than that is ignored.
    while (at + 3 <= size) {
        uint32_t key[2] = {kClasses[data[at] % 4], kItems[data[at + 1] % 18]};
        // The length is clamped to what remains. Example: size 10, at 0 and a length byte of 200
        // give 7 bytes.
        std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
        // With the class byte's top bit set, keys are 4 to 43 bytes long; otherwise they are the
        // usual 8.
        std::size_t keyLength = data[at] & 0x80 ? 4 + data[at + 1] % 40 : sizeof(key);
        // The buffer is never shorter than 8 bytes, so the memcpy fits. Example: a 4-byte key
        // stores only the first half, and a 43-byte key gets zero padding.
        std::vector<uint8_t> keyBytes(std::max(keyLength, sizeof(key)), 0);
        std::memcpy(keyBytes.data(), key, sizeof(key));
        db->Put(keyBytes.data(), keyLength, data + at + 3, length);
        at += 3 + length;
    }
    {
        // The scope ends the readers before RefDel releases the database.
        CPreferences legacy(db);
        CPrefStore store("");
        CPrefBlock prefs;
        prefs.Load(store, legacy);
        Check(prefs.GetVideoSize() >= 1 && prefs.GetVideoSize() <= 8);
        Check(prefs.GetPacketSize() >= 400 && prefs.GetPacketSize() <= 1500);
        Check(prefs.GetMaxFrameRate() >= 1 && prefs.GetMaxFrameRate() <= 256);
        Check(std::strlen(prefs.GetVidBannerText()) < 64);
        Check(std::strlen(prefs.GetFlagName()) < 256);
        Check(std::strlen(prefs.GetLogViewer()) < 1024);

        std::vector<uint8_t> block;
        legacy.GetHandle(PrefCode("FILT"), &block);
        char nick[32];
        std::size_t length = sizeof(nick);
        legacy.Read(kPrefClassString, PrefCode("NICK"), nick, &length);
        Check(length <= sizeof(nick));
        std::vector<uint8_t> list;
        int count = 0;
        // The list must hold exactly 36 bytes per reported key.
        legacy.GetKeyList(PrefCode("DNAM"), &list, 36, &count);
        Check(list.size() == static_cast<std::size_t>(count) * 36);
    }
    db->RefDel();
    return 0;
}
