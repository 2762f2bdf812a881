/*
 * Builds one static table that describes how each field of the preference block is stored: its
 * property-list key, its legacy class and item, its kind, its byte offset and size in
 * preferences_t, its default and, for integers, an optional range. PrefFields hands out the table
 * and its length, so loaders and savers can walk every field the same way.
 */
#include "settings/PrefFields.h"

#include "settings/CPreferences.h"

namespace {

// Integer fields are always in the PREF class. lo and hi count as a range only when lo < hi, so 0,
// 0 (as for kChatMarker) leaves the value unbounded.
#define PREF_INT(key, item, field, value, lo, hi)                                                  \
    {                                                                                              \
        key, kPrefClassSetting, PrefCode(item), pref_kind_t::kInt, offsetof(preferences_t, field), \
            sizeof(preferences_t::field), value, "", lo, hi                                        \
    }
// Booleans keep 0 or 1 as their number default and have no range and no text default.
#define PREF_BOOL(key, item, field, value)                                                \
    {                                                                                     \
        key, kPrefClassSetting, PrefCode(item), pref_kind_t::kBool,                       \
            offsetof(preferences_t, field), sizeof(preferences_t::field), value, "", 0, 0 \
    }
// Texts name their record class explicitly (STRG in the table) and take a text default; their
// number default is 0.
#define PREF_TEXT(key, recordClass, item, field, text)                                        \
    {                                                                                         \
        key, recordClass, PrefCode(item), pref_kind_t::kText, offsetof(preferences_t, field), \
            sizeof(preferences_t::field), 0, text, 0, 0                                       \
    }

// Order of the entries is the order every caller of PrefFields visits the fields.
const pref_field_t kFields[] = {
    PREF_INT("kChatMarker", "CHTM", chatMarker, 15, 0, 0),
    PREF_INT("kClientTTL", "CTTL", clientTTL, 30, 0, 0),
    PREF_INT("kSessionTimeout", "SESS", sessionTimeout, 60, 0, 0),
    PREF_BOOL("kClientAutoOpen", "COPN", clientAutoOpen, 0),
    PREF_INT("kVideoSize", "VIDS", videoSize, 2, kMinVideoSize, kMaxVideoSize),
    PREF_INT("kMaxFrameRate", "MAXF", maxFrameRate, 25, kMinFrameRate, kMaxFrameRate),
    PREF_INT("kConnTimeout", "CQIT", connTimeout, 25, 0, 0),
    PREF_INT("kMOTDTimeout", "MOTD", motdTimeout, 5, 0, 0),
    PREF_BOOL("kFixAddrMatch", "IPAD", fixAddrMatch, 1),
    PREF_BOOL("kUseRTP", "RTPE", useRTP, 0),
    PREF_BOOL("kEnableListener", "LSTN", enableListener, 1),
    PREF_BOOL("kShowLocalFrameRate", "LFPS", showLocalFrameRate, 1),
    PREF_BOOL("kUseQuicktimeVid", "QTIM", useQuicktimeVid, 1),
    PREF_BOOL("kAutoFilterChat", "AUTO", autoFilterChat, 0),
    PREF_BOOL("kUpdateCheck", "VERS", updateCheck, 1),
    PREF_BOOL("kLogChat", "CLOG", logChat, 0),
    PREF_BOOL("kUseVideoBanner", "VIDB", useVideoBanner, 0),
    PREF_BOOL("kESCHidesZorvi", "BOSS", escHidesZorvi, 0),
    PREF_BOOL("kTypingIndicator", "TYPE", typingIndicator, 1),
    PREF_TEXT("kVidBannerText", kPrefClassString, "BTXT", vidBannerText, ""),
    {"kLogViewer", kPrefClassSetting, PrefCode("LVAP"), pref_kind_t::kPath,
     offsetof(preferences_t, logViewer), sizeof(preferences_t::logViewer), 0, "", 0, 0},
    PREF_INT("kMaxPacketSize", "PKSZ", maxPacketSize, 550, kMinPacketSize, kMaxPacketSize),
    PREF_BOOL("kShowFlag", "CNTR", showFlag, 0),
    PREF_TEXT("kFlagName", kPrefClassString, "FLGN", flagName, ""),
    PREF_TEXT("kChooseFlag", kPrefClassString, "FLAG", chooseFlag, ""),
};

}  // namespace

// count must point to writable storage; the number of entries (25 here) is computed from the array
// size, so adding a row needs no other change.
const pref_field_t* PrefFields(std::size_t* count) {
    *count = sizeof(kFields) / sizeof(kFields[0]);
    return kFields;
}
