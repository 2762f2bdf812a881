/*
 * Encodes and decodes the open/continue record. The record is a 56-byte fixed part, then
 * `entry_count` 12-byte participant entries, then typed blocks, each led by a 16-bit type and a
 * 16-bit payload length. Parsing checks sizes first, decodes the fixed part, then walks the blocks
 * and hands each known type to its decoder. Building writes the fixed part and reserves room for
 * every block. It then fits as many entries as remain and writes the blocks through CBlockWriter;
 * the header is encoded last, once the length is known.
 */
#include "session/OpenContinue.h"

#include <algorithm>
#include <cstring>

#include "session/WireBytes.h"

void EncodeClientInfo(const clientinfo_t& info, uint8_t* out) {
    wire::PutAddress(out, info.address);
    out[4] = info.flags;
    out[5] = info.chat_level;
    out[6] = info.viewing;
    out[7] = info.reserved;
    wire::PutU16(out + 8, info.video_expected);
    wire::PutU16(out + 10, info.video_received);
}

clientinfo_t DecodeClientInfo(const uint8_t* in) {
    clientinfo_t info;
    info.address = wire::GetAddress(in);
    info.flags = in[4];
    info.chat_level = in[5];
    info.viewing = in[6];
    info.reserved = in[7];
    info.video_expected = wire::GetU16(in + 8);
    info.video_received = wire::GetU16(in + 10);
    return info;
}

std::optional<opencontinue_t> DecodeOpenContinueFixed(std::span<const uint8_t> datagram) {
    if (datagram.size() < kOpenContinueFixedSize)
        return std::nullopt;
    const uint8_t* p = datagram.data();
    opencontinue_t record;
    // DecodeHeader cannot return nothing here: at least 56 bytes passed the check above, and it
    // needs 26.
    record.header = *DecodeHeader(datagram);
    record.entry_count = wire::GetU16(p + kOCEntryCount);
    record.version = wire::GetU32(p + kOCVersion);
    std::memcpy(record.name, p + kOCName, kNameFieldSize);
    // A length byte above 19 would make readers run past the name's field.
    record.name[0] = std::min<uint8_t>(record.name[0], kMaxNameLength);
    record.send_mode = p[kOCSendMode];
    record.reserved = p[kOCReserved];
    record.capabilities = p[kOCCapabilities];
    record.protocol_level = p[kOCProtocolLevel];
    return record;
}

std::string_view versiondata_t::FirstLine() const {
    std::string_view all(text);
    return all.substr(0, all.find_first_of("\r\n"));
}

std::optional<ratereportdata_t> DecodeRateReport(std::span<const uint8_t> payload) {
    if (payload.size() < kRateReportSize)
        return std::nullopt;
    const uint8_t* p = payload.data();
    ratereportdata_t report;
    report.min_send = wire::GetU16(p);
    report.max_send = wire::GetU16(p + 2);
    report.measured_send = wire::GetU16(p + 4);
    report.min_recv = wire::GetU16(p + 6);
    report.max_recv = wire::GetU16(p + 8);
    report.measured_recv = wire::GetU16(p + 10);
    return report;
}

std::optional<versiondata_t> DecodeVersionData(std::span<const uint8_t> payload) {
    if (payload.size() < kBuildInfoSize)
        return std::nullopt;
    versiondata_t data;
    std::memcpy(data.build, payload.data(), kBuildInfoSize);
    // The peer's text need not be terminated: keep what fits and terminate it ourselves.
    const size_t textBytes = std::min(payload.size() - kBuildInfoSize, kVersionTextCapacity);
    const uint8_t* text = payload.data() + kBuildInfoSize;
    // The text ends at the first zero byte or after 80 bytes, whichever comes first. `text` holds
    // 81 bytes, so a terminator at index 80 still fits.
    const size_t length = size_t(std::find(text, text + textBytes, 0) - text);
    std::memcpy(data.text, text, length);
    data.text[length] = 0;
    return data;
}

std::optional<rtpsource_t> DecodeRtpSource(std::span<const uint8_t> payload) {
    if (payload.size() < kRtpSourceSize)
        return std::nullopt;
    rtpsource_t source;
    source.ssrc = wire::GetU32(payload.data());
    source.payload_type = payload[7];
    return source;
}

std::vector<oc_block_t> WalkOpenContinueBlocks(std::span<const uint8_t> record,
                                               uint16_t entryCount) {
    std::vector<oc_block_t> blocks;
    // Blocks start after the entries: with 2 entries, at 56 + 24 = 80. A record no longer than
    // that yields no blocks, since the loop needs all 4 block-header bytes to fit.
    size_t offset = kOpenContinueFixedSize + kClientInfoSize * size_t(entryCount);
    while (offset + kBlockHeaderSize <= record.size()) {
        const uint16_t type = wire::GetU16(record.data() + offset);
        const size_t payloadLength = wire::GetU16(record.data() + offset + 2);
        const size_t payloadStart = offset + kBlockHeaderSize;
        // The loop condition keeps payloadStart within the record, so this subtraction cannot
        // wrap. A payload claiming more than remains ends the walk.
        if (payloadLength > record.size() - payloadStart)
            break;
        blocks.push_back({type, record.subspan(payloadStart, payloadLength)});
        offset = payloadStart + payloadLength;
    }
    return blocks;
}

bool CheckOpenContinue(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    // A datagram longer or shorter than its own `length` is rejected, so all later reads stay
    // within `length` bytes.
    if (!header || datagram.size() != header->length)
        return false;
    if (datagram.size() < kOpenContinueFixedSize)
        return false;
    const size_t entries = wire::GetU16(datagram.data() + kOCEntryCount);
    return datagram.size() >= kOpenContinueFixedSize + kClientInfoSize * entries;
}

std::optional<oc_record_t> ParseOpenContinue(std::span<const uint8_t> datagram) {
    if (!CheckOpenContinue(datagram))
        return std::nullopt;
    oc_record_t record;
    record.fixed = *DecodeOpenContinueFixed(datagram);
    // Only a single entry is decoded; with zero or with two or more entries, `entry` stays empty.
    if (record.fixed.entry_count == 1)
        record.entry = DecodeClientInfo(datagram.data() + kOpenContinueFixedSize);
    // Blocks are applied in wire order. A repeated rate, version, audio or video block replaces
    // the earlier one, RTP source blocks accumulate, and unknown types are ignored.
    for (const oc_block_t& block : WalkOpenContinueBlocks(datagram, record.fixed.entry_count)) {
        switch (block.type) {
            case kBlockRateReport:
                if (auto report = DecodeRateReport(block.payload))
                    record.rateReport = report;
                break;
            case kBlockVersion:
                if (auto version = DecodeVersionData(block.payload))
                    record.versionData = version;
                break;
            case kBlockAudio:
                if (block.payload.size() >= kAudioDescriptionSize) {
                    record.audioDescription.emplace();
                    std::memcpy(record.audioDescription->data(), block.payload.data(),
                                kAudioDescriptionSize);
                }
                break;
            case kBlockVideo:
                if (block.payload.size() >= kVideoDescriptionSize) {
                    record.videoDescription.emplace();
                    std::memcpy(record.videoDescription->data(), block.payload.data(),
                                kVideoDescriptionSize);
                }
                break;
            case kBlockRtpSource:
                if (auto source = DecodeRtpSource(block.payload))
                    record.rtpSources.push_back(*source);
                break;
            default:
                break;
        }
    }
    return record;
}

uint8_t CapabilitiesFor(bool hasAudio, bool rtpSetUp) {
    // Example: with audio and without RTP set up, 0x80 | 0x04 | 0x03 | 0x20 gives 0xA7; with RTP
    // set up and no audio, the result is 0x84.
    uint8_t capabilities = kCapCloseVideo | kCapAlways;
    if (hasAudio)
        capabilities |= kCapAudioBits;
    if (!rtpSetUp)
        capabilities |= kCapNoRtp;
    return capabilities;
}

// Two fixed 8-byte tables, chosen only by whether RTP is used; they are copied unchanged into the
// start of the version block.
std::array<uint8_t, kBuildInfoSize> BuildInformation(bool useRtp) {
    if (useRtp)
        return {0x04, 0x02, 0xC1, 0xC0, 0x61, 0x0C, 0x03, 0x00};
    return {0x01, 0x00, 0x50, 0x7B, 0xD5, 0x03, 0x13, 0x00};
}

std::string MakeVersionText(std::string_view languageTag, std::string_view siteAddress) {
    std::string text;
    text.append("Zorvi 1.1a8").append(" ").append(languageTag).append("\n");
    text.append(siteAddress).append("\n");
    text.append("Zorvi MacOS X (x86)").append("\n");
    text.append("Dec 21 2006");
    // Cut to 79 characters so that the text and its terminator fit the 80 bytes a reader keeps.
    if (text.size() > kVersionTextCapacity - 1)
        text.resize(kVersionTextCapacity - 1);
    return text;
}

namespace {

// A block writer that never writes past the end it was given.
class CBlockWriter {
public:
    // The caller reserves room for every block beforehand; BuildOpenContinue does this through
    // BlocksSize. Begin only writes the 4-byte block header and advances past it and the payload.
    CBlockWriter(uint8_t* start, size_t offset) : fStart(start), fOffset(offset) {}

    uint8_t* Begin(uint16_t type, size_t payloadLength) {
        uint8_t* block = fStart + fOffset;
        wire::PutU16(block, type);
        wire::PutU16(block + 2, uint16_t(payloadLength));
        fOffset += kBlockHeaderSize + payloadLength;
        return block + kBlockHeaderSize;
    }
    size_t Offset() const { return fOffset; }

private:
    uint8_t* fStart;
    size_t fOffset;
};

// Build information, the text and its terminating zero: 8 + 40 + 1 = 49 bytes for a 40-character
// text.
size_t VersionPayloadSize(std::string_view text) {
    return kBuildInfoSize + text.size() + 1;
}

// Cut at 79 characters and again at any embedded zero, so the text written matches what
// DecodeVersionData reads back.
std::string_view CutVersionText(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kVersionTextCapacity - 1));
    return text.substr(0, text.find('\0'));
}

// Must add up exactly what BuildOpenContinue writes, with the same conditions for the video and
// audio blocks; the entry budget is computed from it.
size_t BlocksSize(const oc_build_t& build, std::string_view versionText) {
    size_t size = kBlockHeaderSize + kIdentityPayloadSize;
    size += kBlockHeaderSize + VersionPayloadSize(versionText);
    size += kBlockHeaderSize + kRateReportSize;
    if (build.sendMode == kSendModeVideo && build.videoDescription)
        size += kBlockHeaderSize + kVideoDescriptionSize;
    if (build.hasAudio && build.audioDescription)
        size += kBlockHeaderSize + kAudioDescriptionSize;
    return size;
}

// The 22-byte identity payload: two 16-bit fields holding 3, then three 6-byte items, each a
// 16-bit index 0 to 2 followed by a four-character code.
void WriteIdentity(uint8_t* p) {
    static constexpr uint32_t kCodes[3] = {wire::FourCC("KVtk"), wire::FourCC("TMpc"),
                                           wire::FourCC("Zorv")};
    wire::PutU16(p, 3);
    wire::PutU16(p + 2, 3);
    for (int i = 0; i < 3; ++i) {
        wire::PutU16(p + 4 + 6 * i, uint16_t(i));
        wire::PutU32(p + 6 + 6 * i, kCodes[i]);
    }
}

void WriteRateReport(const ratereportdata_t& report, uint8_t* p) {
    wire::PutU16(p, report.min_send);
    wire::PutU16(p + 2, report.max_send);
    wire::PutU16(p + 4, report.measured_send);
    wire::PutU16(p + 6, report.min_recv);
    wire::PutU16(p + 8, report.max_recv);
    wire::PutU16(p + 10, report.measured_recv);
}

}  // namespace

size_t BuildOpenContinue(const oc_build_t& build, std::span<uint8_t> buffer) {
    if (buffer.size() < kOpenContinueFixedSize)
        return 0;
    uint8_t* p = buffer.data();
    // Zeroing leaves the entry count at 0 and the unused name bytes blank on the paths that write
    // no entries.
    std::memset(p, 0, kOpenContinueFixedSize);

    korvana_hdr_t header;
    BuildHeader(&header, build.source, build.conferenceId, build.message, kDataTypeOpenContinue);
    wire::PutU32(p + kOCVersion, build.version);
    const size_t nameLength = std::min(build.nickname.size(), kMaxNameLength);
    p[kOCName] = uint8_t(nameLength);
    std::memcpy(p + kOCName + 1, build.nickname.data(), nameLength);
    p[kOCSendMode] = build.sendMode;
    p[kOCReserved] = build.reserved;
    p[kOCCapabilities] = CapabilitiesFor(build.hasAudio, build.rtpSetUp);
    p[kOCProtocolLevel] = build.rtpProtocol ? kProtocolLevelRtp : kProtocolLevel;

    size_t length = kOpenContinueFixedSize;
    // Only message 1 carries entries and blocks; any other message, such as a close, stops at the
    // 56-byte fixed part.
    if (build.message == kMessageOpenContinue) {
        const std::string_view versionText = CutVersionText(build.versionText);
        const size_t limit = std::min(build.maxLength, buffer.size());
        const size_t blocks = BlocksSize(build, versionText);
        // Entries get the space left after the fixed part and all blocks. With the default 1472, a
        // 40-character text and no media, the blocks take 26 + 53 + 16 = 95 bytes, leaving room
        // for (1472 - 56 - 95) / 12 = 110 entries.
        size_t room = limit > kOpenContinueFixedSize + blocks
                          ? (limit - kOpenContinueFixedSize - blocks) / kClientInfoSize
                          : 0;
        // When even the blocks do not fit, nothing follows the fixed part and the entry count
        // stays 0.
        if (limit >= kOpenContinueFixedSize + blocks) {
            const size_t count = std::min({build.entries.size(), room, size_t(0xFFFF)});
            for (size_t i = 0; i < count; ++i)
                EncodeClientInfo(build.entries[i], p + length + kClientInfoSize * i);
            wire::PutU16(p + kOCEntryCount, uint16_t(count));
            length += kClientInfoSize * count;

            CBlockWriter writer(p, length);
            WriteIdentity(writer.Begin(kBlockIdentity, kIdentityPayloadSize));
            uint8_t* version = writer.Begin(kBlockVersion, VersionPayloadSize(versionText));
            std::memcpy(version, build.buildInfo.data(), kBuildInfoSize);
            // An empty view may carry a null pointer, which memcpy must never see.
            if (!versionText.empty())
                std::memcpy(version + kBuildInfoSize, versionText.data(), versionText.size());
            version[kBuildInfoSize + versionText.size()] = 0;
            WriteRateReport(build.rateReport, writer.Begin(kBlockRateReport, kRateReportSize));
            if (build.sendMode == kSendModeVideo && build.videoDescription)
                std::memcpy(writer.Begin(kBlockVideo, kVideoDescriptionSize),
                            build.videoDescription->data(), kVideoDescriptionSize);
            if (build.hasAudio && build.audioDescription)
                std::memcpy(writer.Begin(kBlockAudio, kAudioDescriptionSize),
                            build.audioDescription->data(), kAudioDescriptionSize);
            length = writer.Offset();
        }
    }
    // The header goes in last, over the zeroed first 26 bytes, because its `length` is known only
    // now.
    header.length = uint16_t(length);
    EncodeHeader(header, p);
    return length;
}
