/*
 * Holds the roster's sort comparisons. Each record comparison fetches both records' precomputed
 * sort keys and hands them to CompareKeys. CompareKeys compares the field that the order selects,
 * then breaks ties by folded name and then by address. CompareFunctionFor maps a sort code to one
 * of the record comparisons. Names compare without regard to letter case, folded by std::tolower.
 */
#include "participants/ClientCompare.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "participants/CClient.h"

namespace {

// Callers widen to int64_t before subtracting, so unsigned values cannot wrap: address 1 minus
// address 4000000000 stays negative and gives -1.
int Sign(int64_t value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int ByName(const client_sort_key_t& a, const client_sort_key_t& b) {
    // Folded bytes compare as unsigned characters, like CompareNames.
    const int byName = Sign(a.foldedName.View().compare(b.foldedName.View()));
    // Two keys tie here only if both the folded name and the address are equal.
    return byName != 0 ? byName : Sign(int64_t(a.address) - int64_t(b.address));
}

}  // namespace

folded_name_t::folded_name_t(std::string_view folded) {
    // Names longer than 20 bytes are truncated, so keys that differ only after the 20th byte tie
    // on name and fall through to address.
    size = uint8_t(std::min(folded.size(), bytes.size()));
    std::memcpy(bytes.data(), folded.data(), size);
}

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Compares byte by byte after tolower, and a shorter prefix sorts first: "bob" against "Bobby"
// gives -1 through the length check.
int CompareNames(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return Sign(int64_t(a.size()) - int64_t(b.size()));
}

bool EqualNames(std::string_view a, std::string_view b) {
    return CompareNames(a, b) == 0;
}

int CompareKeys(uint32_t order, const client_sort_key_t& a, const client_sort_key_t& b) {
    switch (order) {
        case kSortAddress:
            return Sign(int64_t(a.address) - int64_t(b.address));
        case kSortCodec: {
            const int byCodec = Sign(int64_t(a.codec) - int64_t(b.codec));
            return byCodec != 0 ? byCodec : ByName(a, b);
        }
        case kSortViewers: {
            // Viewers are reversed, so more viewers sort first: a with 5 and b with 2 gives Sign(2
            // - 5) = -1.
            const int byViewers = Sign(int64_t(b.viewers) - int64_t(a.viewers));
            return byViewers != 0 ? byViewers : ByName(a, b);
        }
        case kSortElapsed: {
            // Fewer seconds since joining first: the later join.
            const int byTime = Sign(b.joinedSeconds - a.joinedSeconds);
            return byTime != 0 ? byTime : ByName(a, b);
        }
        case kSortVersion: {
            const bool hasA = !a.version.empty();
            const bool hasB = !b.version.empty();
            // A record without version text sorts before one with text (0 - 1 = -1), and two
            // records without it return 0 with no name tiebreak.
            if (!hasA || !hasB)
                return int(hasA) - int(hasB);
            // std::string compares bytes, so "10" sorts before "9".
            const int byVersion = Sign(a.version.compare(b.version));
            return byVersion != 0 ? byVersion : ByName(a, b);
        }
        case kSortFilters: {
            // Filtered records come first: a unfiltered and b filtered gives 1, placing a after b.
            const int byFilter = int(b.filtered) - int(a.filtered);
            return byFilter != 0 ? byFilter : ByName(a, b);
        }
        case kSortName:
        // Unknown codes fall back to name order here, while CompareFunctionFor returns null for
        // them.
        default:
            return ByName(a, b);
    }
}

int CompareAddresses(const CClient* a, const CClient* b) {
    return CompareKeys(kSortAddress, a->SortKey(), b->SortKey());
}

int CompareUserNames(const CClient* a, const CClient* b) {
    return CompareKeys(kSortName, a->SortKey(), b->SortKey());
}

uint32_t ClientCodecCode(const CClient* client) {
    // Participants not sending video report codec 0, which sorts ahead of every nonzero codec.
    return client->GetSendMode() == kSendModeVideo ? client->GetVideoCodec() : 0;
}

int CompareCodecs(const CClient* a, const CClient* b) {
    return CompareKeys(kSortCodec, a->SortKey(), b->SortKey());
}

int CompareViewers(const CClient* a, const CClient* b) {
    return CompareKeys(kSortViewers, a->SortKey(), b->SortKey());
}

int CompareElapsed(const CClient* a, const CClient* b) {
    return CompareKeys(kSortElapsed, a->SortKey(), b->SortKey());
}

int CompareVersions(const CClient* a, const CClient* b) {
    return CompareKeys(kSortVersion, a->SortKey(), b->SortKey());
}

int CompareFilters(const CClient* a, const CClient* b) {
    return CompareKeys(kSortFilters, a->SortKey(), b->SortKey());
}

client_compare_t CompareFunctionFor(uint32_t order) {
    switch (order) {
        case kSortName:
            return CompareUserNames;
        case kSortAddress:
            return CompareAddresses;
        case kSortCodec:
            return CompareCodecs;
        case kSortViewers:
            return CompareViewers;
        case kSortElapsed:
            return CompareElapsed;
        case kSortVersion:
            return CompareVersions;
        case kSortFilters:
            return CompareFilters;
        default:
            return nullptr;
    }
}
