#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/KorvanaHeader.h"

// The open/continue record (data type 101): who a participant is, what it wants from each
// participant it knows, and typed blocks with its version, rates and media descriptions.

constexpr size_t kOpenContinueFixedSize = 56;
constexpr size_t kClientInfoSize = 12;
constexpr size_t kNameFieldSize = 20;  // length byte and at most 19 characters
constexpr size_t kMaxNameLength = kNameFieldSize - 1;

// Offsets of the fixed part after the header.
enum : size_t {
    kOCEntryCount = 26,
    kOCVersion = 28,
    kOCName = 32,
    kOCSendMode = 52,
    kOCReserved = 53,
    kOCCapabilities = 54,
    kOCProtocolLevel = 55,
};

constexpr uint8_t kSendModeVideo = 200;

// Capability bits.
enum : uint8_t {
    kCapAudioBits = 0x03,   // while the audio component exists
    kCapAlways = 0x04,      // always set
    kCapNoRtp = 0x20,       // while the RTP variant is not set up
    kCapCloseVideo = 0x80,  // honours close-my-video requests (always set)
};

constexpr uint8_t kProtocolLevel = 0x28;
constexpr uint8_t kProtocolLevelRtp = 0x29;

// Participant entry flags.
enum : uint8_t {
    kInfoAlways = 0x07,  // 0x04 among them asks for the participant's audio
    kInfoAudio = 0x04,
    kInfoChat = 0x08,        // the sender accepts this participant's chat
    kInfoCloseVideo = 0x10,  // please close my video window
    kInfoTyping = 0x20,      // typing a message to this participant
};

constexpr uint8_t kChatLevelAccepted = 7;

// One participant entry: the sender's relation to the participant at `address`.
struct clientinfo_t {
    uint32_t address = 0;  // network order
    uint8_t flags = 0;
    uint8_t chat_level = 0;
    uint8_t viewing = 0;
    uint8_t reserved = 0;
    uint16_t video_expected = 0;
    uint16_t video_received = 0;

    bool operator==(const clientinfo_t&) const = default;
};

void EncodeClientInfo(const clientinfo_t& info, uint8_t* out);
clientinfo_t DecodeClientInfo(const uint8_t* in);  // reads exactly 12 bytes

// The fixed 56-byte part.
struct opencontinue_t {
    korvana_hdr_t header;
    uint16_t entry_count = 0;
    uint32_t version = 0;
    uint8_t name[kNameFieldSize] = {};  // length-prefixed; the length byte is at most 19
    uint8_t send_mode = 0;
    uint8_t reserved = 0;
    uint8_t capabilities = 0;
    uint8_t protocol_level = 0;

    std::string_view Name() const { return {reinterpret_cast<const char*>(name + 1), name[0]}; }
};

// Reads the fixed part of a record of at least 56 bytes; the name's length byte is clamped
// to its field.
std::optional<opencontinue_t> DecodeOpenContinueFixed(std::span<const uint8_t> datagram);

// Block types.
enum : uint16_t {
    kBlockIdentity = 1,
    kBlockRateReport = 3,
    kBlockVersion = 4,
    kBlockAudio = 28,
    kBlockRtpSource = 29,
    kBlockVideo = 200,
};

constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kIdentityPayloadSize = 22;
constexpr size_t kRateReportSize = 12;
constexpr size_t kBuildInfoSize = 8;
constexpr size_t kVersionTextCapacity = 80;  // at most 79 characters and the terminator
constexpr size_t kVersionDataKept = kBuildInfoSize + kVersionTextCapacity;  // 88
constexpr size_t kAudioDescriptionSize = 4;
constexpr size_t kVideoDescriptionSize = 24;
constexpr size_t kRtpSourceSize = 8;

// Rates in kilobits per second.
struct ratereportdata_t {
    uint16_t min_send = 0;
    uint16_t max_send = 0;
    uint16_t measured_send = 0;
    uint16_t min_recv = 0;
    uint16_t max_recv = 0;
    uint16_t measured_recv = 0;

    bool operator==(const ratereportdata_t&) const = default;
};

// Build information and the version text, always zero-terminated within the kept bytes.
struct versiondata_t {
    uint8_t build[kBuildInfoSize] = {};
    char text[kVersionTextCapacity + 1] = {};

    // The text up to the first carriage return or line feed.
    std::string_view FirstLine() const;
};

struct rtpsource_t {
    uint32_t ssrc = 0;
    uint8_t payload_type = 0;
};

// Typed block decoders: nothing when the payload is shorter than the fields read from it.
std::optional<ratereportdata_t> DecodeRateReport(std::span<const uint8_t> payload);
std::optional<versiondata_t> DecodeVersionData(std::span<const uint8_t> payload);
std::optional<rtpsource_t> DecodeRtpSource(std::span<const uint8_t> payload);

struct oc_block_t {
    uint16_t type = 0;
    std::span<const uint8_t> payload;
};

// The blocks after the entries, up to `record.size()`. The walk ends at the first block whose
// four header bytes or payload do not fit; the blocks before it are returned.
std::vector<oc_block_t> WalkOpenContinueBlocks(std::span<const uint8_t> record,
                                               uint16_t entryCount);

// The first check of a received record: its received size is exactly its `length`, and
// `length` holds the fixed part and every entry it claims.
bool CheckOpenContinue(std::span<const uint8_t> datagram);

// A received record taken apart. Entries: only the one a reflector forwards is kept (the
// roster ignores records with two or more).
struct oc_record_t {
    opencontinue_t fixed;
    std::optional<clientinfo_t> entry;
    std::optional<ratereportdata_t> rateReport;
    std::optional<versiondata_t> versionData;
    std::optional<std::array<uint8_t, kAudioDescriptionSize>> audioDescription;
    std::optional<std::array<uint8_t, kVideoDescriptionSize>> videoDescription;
    std::vector<rtpsource_t> rtpSources;
};

// Nothing when `CheckOpenContinue` fails. A block too short for its fields is skipped.
std::optional<oc_record_t> ParseOpenContinue(std::span<const uint8_t> datagram);

// Everything our own record says; the session fills it from its state.
struct oc_build_t {
    header_source_t source;
    uint16_t conferenceId = 0;
    uint16_t message = kMessageOpenContinue;
    uint32_t version = 1;
    std::string_view nickname;
    uint8_t sendMode = 0;
    uint8_t reserved = 1;
    bool hasAudio = false;
    bool rtpSetUp = false;     // the RTP variant is in use: bit 0x20 off
    bool rtpProtocol = false;  // RTP socket available and the preference on: level 0x29
    std::span<const clientinfo_t> entries;
    std::array<uint8_t, kBuildInfoSize> buildInfo = {};
    std::string_view versionText;  // cut to 79 characters
    ratereportdata_t rateReport;
    std::optional<std::array<uint8_t, kVideoDescriptionSize>> videoDescription;  // while sending
    std::optional<std::array<uint8_t, kAudioDescriptionSize>> audioDescription;
    size_t maxLength = 1472;  // the maximum datagram length
};

uint8_t CapabilitiesFor(bool hasAudio, bool rtpSetUp);

// Builds the record in `buffer` and returns its length (0 if `buffer` cannot hold even the
// fixed part). Message 1 builds the full record, any other message the fixed part alone. The
// record never exceeds `maxLength` (nor the buffer): entries that would not fit are left out.
size_t BuildOpenContinue(const oc_build_t& build, std::span<uint8_t> buffer);

// The 8 bytes of build information at the start of the version block.
std::array<uint8_t, kBuildInfoSize> BuildInformation(bool useRtp);

// The version text from the language tag ("(en)") and the web address, cut to 79 characters.
std::string MakeVersionText(std::string_view languageTag, std::string_view siteAddress);
