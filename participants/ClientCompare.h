#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CClient;

// The roster's sort orders; the codes also name the sort buttons of the list window.
constexpr uint32_t kSortName = 0x534E414D;     // 'SNAM'
constexpr uint32_t kSortAddress = 0x53414444;  // 'SADD'
constexpr uint32_t kSortCodec = 0x53434F44;    // 'SCOD'
constexpr uint32_t kSortViewers = 0x53564957;  // 'SVIW'
constexpr uint32_t kSortElapsed = 0x454C4150;  // 'ELAP'
constexpr uint32_t kSortVersion = 0x53564552;  // 'SVER'
constexpr uint32_t kSortFilters = 0x5366696C;  // 'Sfil'

using client_compare_t = int (*)(const CClient* a, const CClient* b);

// What the sort orders compare, computed once when a participant's fields change (never during
// a sort): the name folded to lower case, the address in host order, and so on.
// A name folded to lower case, held inline so that comparing two keys reads no other memory.
struct folded_name_t {
    std::array<char, 20> bytes{};
    uint8_t size = 0;

    folded_name_t() = default;
    explicit folded_name_t(std::string_view folded);
    std::string_view View() const { return {bytes.data(), size}; }
    bool operator==(const folded_name_t& other) const { return View() == other.View(); }
};

struct client_sort_key_t {
    folded_name_t foldedName;
    uint32_t address = 0;  // host order
    uint32_t codec = 0;    // ClientCodecCode
    int viewers = 0;       // GetViewerValue
    int64_t joinedSeconds = 0;
    std::string version;  // first line of the version text; empty without one
    bool filtered = false;

    bool operator==(const client_sort_key_t&) const = default;
};

// The comparison of the sort order `order` (a known code) on two keys; ties as the record
// comparisons below break them.
int CompareKeys(uint32_t order, const client_sort_key_t& a, const client_sort_key_t& b);
// Bytes of a name with ASCII letters in lower case: equal folded names are equal names.
std::string FoldName(std::string_view name);

// The comparison for a sort code, or null for an unknown code.
client_compare_t CompareFunctionFor(uint32_t order);

// Names compare as the user reads them: byte order without regard to ASCII letter case.
int CompareNames(std::string_view a, std::string_view b);
bool EqualNames(std::string_view a, std::string_view b);

// Each compares the two records' current sort keys.
int CompareAddresses(const CClient* a, const CClient* b);
int CompareUserNames(const CClient* a, const CClient* b);
int CompareCodecs(const CClient* a, const CClient* b);
int CompareViewers(const CClient* a, const CClient* b);
int CompareElapsed(const CClient* a, const CClient* b);
int CompareVersions(const CClient* a, const CClient* b);
int CompareFilters(const CClient* a, const CClient* b);

// The video codec a participant announces, for the codec order; set by the video subsystem
// through the participant's video description (0 while it sends none).
uint32_t ClientCodecCode(const CClient* client);
