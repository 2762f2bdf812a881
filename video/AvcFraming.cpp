/*
 * Converts H.264 start-code streams into the length-prefixed form. SplitAnnexB cuts the bytes into
 * NAL units. BuildAvcDecoderConfiguration collects the parameter sets into a configuration record,
 * and AnnexBToLengthPrefixed rewrites the units with 4-byte big-endian lengths. AppendTaggedBlock
 * wraps either result in a tag and a length.
 */
#include "video/AvcFraming.h"

#include "video/BigEndian.h"

namespace {

// Length of the start code at `i` (3 or 4), or 0.
size_t StartCodeAt(const uint8_t* data, size_t size, size_t i) {
    // For 00 00 00 01 the 3-byte test fails on the third byte and the 4-byte test matches.
    if (i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
        return 3;
    if (i + 4 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1)
        return 4;
    return 0;
}

}  // namespace

std::vector<std::vector<uint8_t>> SplitAnnexB(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> units;
    size_t i = 0;
    while (i < size && StartCodeAt(data, size, i) == 0)
        ++i;
    while (i < size) {
        const size_t start = i + StartCodeAt(data, size, i);
        size_t end = start;
        while (end < size && StartCodeAt(data, size, end) == 0)
            ++end;
        // For 00 00 01 67 AA 00 00 00 01 68 BB, the first unit runs from 3 to the 4-byte code at
        // 5, giving 67 AA. The last unit, 68 BB, ends at the stream's end, where zeros would be
        // kept.
        size_t last = end;
        // Trailing zero bytes belong to the next start code.
        while (last > start && data[last - 1] == 0 && end < size)
            --last;
        if (last > start)
            units.emplace_back(data + start, data + last);
        i = end;
    }
    return units;
}

std::vector<uint8_t> BuildAvcDecoderConfiguration(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> sps;
    std::vector<std::vector<uint8_t>> pps;
    for (auto& unit : SplitAnnexB(data, size)) {
        // The low five bits of the NAL header give the type: 7 is a sequence parameter set and 8 a
        // picture parameter set. A sequence set needs four bytes because its bytes 1 to 3 feed the
        // record.
        const int type = unit[0] & 0x1F;
        if (type == 7 && unit.size() >= 4)
            sps.push_back(std::move(unit));
        else if (type == 8)
            pps.push_back(std::move(unit));
    }
    if (sps.empty() || pps.empty() || sps.size() > 31 || pps.size() > 255)
        return {};
    // Version 1, then profile, compatibility and level from the first sequence set, then 0xFF for
    // 4-byte lengths. 0xE0 carries the set count in its low five bits, which is why more than 31
    // sets are refused.
    std::vector<uint8_t> record{1,         sps[0][1], sps[0][2],
                                sps[0][3], 0xFF,      uint8_t(0xE0 | sps.size())};
    const auto appendUnit = [&record](const std::vector<uint8_t>& unit) {
        record.push_back(uint8_t(unit.size() >> 8));
        record.push_back(uint8_t(unit.size()));
        record.insert(record.end(), unit.begin(), unit.end());
    };
    for (const auto& unit : sps)
        appendUnit(unit);
    record.push_back(uint8_t(pps.size()));
    for (const auto& unit : pps)
        appendUnit(unit);
    return record;
}

std::vector<uint8_t> AnnexBToLengthPrefixed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    for (const auto& unit : SplitAnnexB(data, size)) {
        uint8_t length[4];
        be::Put32(length, uint32_t(unit.size()));
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

void AppendTaggedBlock(std::vector<uint8_t>& out, uint32_t tag, const uint8_t* data, size_t size) {
    uint8_t header[8];
    be::Put32(header, tag);
    be::Put32(header + 4, uint32_t(size));
    out.insert(out.end(), header, header + 8);
    out.insert(out.end(), data, data + size);
}
