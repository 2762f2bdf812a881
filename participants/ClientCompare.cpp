#include "participants/ClientCompare.h"

#include <arpa/inet.h>

#include <cctype>

#include "participants/CClient.h"

namespace {

int Sign(int64_t value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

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

int CompareAddresses(const CClient* a, const CClient* b) {
    return Sign(int64_t(ntohl(a->GetAddress())) - int64_t(ntohl(b->GetAddress())));
}

int CompareUserNames(const CClient* a, const CClient* b) {
    const int byName = CompareNames(a->GetUserName(), b->GetUserName());
    return byName != 0 ? byName : CompareAddresses(a, b);
}

uint32_t ClientCodecCode(const CClient* client) {
    return client->GetSendMode() == kSendModeVideo ? client->GetVideoCodec() : 0;
}

int CompareCodecs(const CClient* a, const CClient* b) {
    const int byCodec = Sign(int64_t(ClientCodecCode(a)) - int64_t(ClientCodecCode(b)));
    return byCodec != 0 ? byCodec : CompareUserNames(a, b);
}

int CompareViewers(const CClient* a, const CClient* b) {
    const int byViewers = Sign(b->GetViewerValue() - a->GetViewerValue());
    return byViewers != 0 ? byViewers : CompareUserNames(a, b);
}

int CompareElapsed(const CClient* a, const CClient* b) {
    const int byTime = Sign(a->GetElapsedTime() - b->GetElapsedTime());
    return byTime != 0 ? byTime : CompareUserNames(a, b);
}

int CompareVersions(const CClient* a, const CClient* b) {
    const bool hasA = a->HasVersion() && !a->GetVersionString().empty();
    const bool hasB = b->HasVersion() && !b->GetVersionString().empty();
    if (!hasA || !hasB)
        return int(hasA) - int(hasB);
    const int byVersion = a->GetVersionString().compare(b->GetVersionString());
    return byVersion != 0 ? Sign(byVersion) : CompareUserNames(a, b);
}

int CompareFilters(const CClient* a, const CClient* b) {
    const int byFilter = int(b->ChatIsFiltered()) - int(a->ChatIsFiltered());
    return byFilter != 0 ? byFilter : CompareUserNames(a, b);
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
