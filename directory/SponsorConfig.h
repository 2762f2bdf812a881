#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a sponsor is shown.
enum : int {
    kSponsorAdult = 100,  // on adult reflectors only
    kSponsorEverywhere = 101,
    kSponsorReflector = 102,  // on one reflector
};

// One sponsor of the configuration.
struct sponsor_t {
    int type = kSponsorAdult;
    uint32_t address = 0;      // IPv4, network byte order, for kSponsorReflector
    std::string link;          // the sponsor's web page
    std::string image;         // banner file name, or empty
    bool bannerReady = false;  // the banner is in the cache
    std::string bannerFile;    // the cached banner
};

// One meaningful line of the sponsor configuration: a known key and its value.
struct sponsor_line_t {
    enum Key { kSponsor, kImage, kRefs, kAdult } key;
    std::string value;
};

// The lines of a configuration text that carry a known key and a value, in order: lines end
// at a line feed or after 1023 bytes; leading white space is skipped; empty lines and lines
// starting with "#" are comments; key and value end at white space; keys ignore case.
std::vector<sponsor_line_t> ParseSponsorConfig(std::string_view text);

// A banner name is used only when it is a bare file name that stays inside the cache: 1 to
// 128 bytes of letters, digits, '.', '-' and '_', not starting with '.'.
bool IsSafeBannerName(std::string_view name);
