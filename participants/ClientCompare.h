#pragma once

#include <cstdint>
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

// The comparison for a sort code, or null for an unknown code.
client_compare_t CompareFunctionFor(uint32_t order);

// Names compare as the user reads them: byte order without regard to ASCII letter case.
int CompareNames(std::string_view a, std::string_view b);
bool EqualNames(std::string_view a, std::string_view b);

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
