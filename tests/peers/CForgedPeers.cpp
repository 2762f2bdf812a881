/*
 * Forges conference traffic as a reflector would relay it. One UDP socket, bound to the
 * reflector's address by Open, sends announcements, fragmented video frames, audio blocks, chat
 * items and raw bytes to a single client. Each send builds its datagram from a
 * forged_participant_t and advances that participant's counters (sequence, frame number, chat
 * item, audio time stamp), so the same participant object must be passed on every call. Open must
 * succeed before any send, since every send goes through SendRaw to fClientAt. Beside it are
 * helpers a test uses: a compressed test picture, a JSON line field reader, a /proc sampler and a
 * monotonic clock.
 */
#include "tests/peers/CForgedPeers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "audio/CAudioDatagram.h"
#include "session/KorvanaHeader.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"
#include "video/CGWorld.h"
#include "video/CImageCompression.h"
#include "video/CodecCodes.h"
#include "video/TamlinColorData.h"
#include "video/VideoFragmenter.h"

namespace {

// Upper bound, in bytes, of each video datagram FragmentFrame produces here.
constexpr size_t kMaxPacketLength = 1400;
// Shared by the announced video description and MakeTestJpeg, so the frames sent have the size
// Announce describes.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Receives the compressor's output: keeps a copy of the last frame handed to it and reports 0 as
// its result.
class CFrameCatcher : public IFrameSender {
public:
    int SendFrame(const uint8_t* data, uint32_t size, bool) override {
        frame.assign(data, data + size);
        return 0;
    }
    std::vector<uint8_t> frame;
};

}  // namespace

// inet_addr gives the address in network order; a string it cannot parse yields INADDR_NONE (all
// ones).
forged_participant_t::forged_participant_t(const std::string& dottedAddress,
                                           const std::string& nickname)
    : address(inet_addr(dottedAddress.c_str())), dotted(dottedAddress), name(nickname) {}

CForgedPeers::CForgedPeers() = default;

// fSocket stays -1 unless Open created a socket, so only a real descriptor is closed.
CForgedPeers::~CForgedPeers() {
    if (fSocket >= 0)
        close(fSocket);
}

// sin_port is left zero by value-initialisation, so the kernel picks a free port on the
// reflector's address. On a bind failure the descriptor stays in fSocket and the destructor closes
// it.
bool CForgedPeers::Open(const std::string& reflectorAddress, const std::string& clientAddress,
                        uint16_t clientPort) {
    fSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr(reflectorAddress.c_str());
    if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        return false;
    // Asks for a 4 MiB send buffer (4 << 20 = 4,194,304 bytes) for bursts of fragments; the result
    // is not checked and the kernel may cap it.
    const int buffer = 4 << 20;
    setsockopt(fSocket, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    // The port is converted with htons; the address from inet_addr is already in network order.
    fClientAt.sin_family = AF_INET;
    fClientAt.sin_port = htons(clientPort);
    fClientAt.sin_addr.s_addr = inet_addr(clientAddress.c_str());
    return true;
}

// The result of sendto is not checked; a datagram that cannot be sent is simply not delivered.
void CForgedPeers::SendRaw(const uint8_t* data, size_t size) {
    sendto(fSocket, data, size, 0, reinterpret_cast<const sockaddr*>(&fClientAt), sizeof fClientAt);
}

// Takes one sequence number from the same counter SendFrame advances, so announcements and video
// fragments never share a number.
void CForgedPeers::Announce(forged_participant_t& p, bool video) {
    oc_build_t build;
    build.source = {kKorvanaPort, p.address, p.sequence++};
    build.nickname = p.name;
    build.sendMode = video ? 200 : 0;
    if (video)
        build.videoDescription = EncodeColorData(MakeColorData(1, kHeight, kWidth, codec::kMJPG));
    if (p.audioCodec) {
        build.hasAudio = true;
        // Only the first byte is set to the codec; brace initialisation with one element
        // zero-fills the rest of the array.
        build.audioDescription = std::array<uint8_t, kAudioDescriptionSize>{*p.audioCodec};
    }
    uint8_t record[1500];
    const size_t size = BuildOpenContinue(build, record);
    // Overwrites the destination written by BuildOpenContinue with the client's address, so the
    // record reads as relayed to that client.
    wire::PutAddress(record + kHdrDestAddress, fClientAt.sin_addr.s_addr);
    SendRaw(record, size);
}

// Same record shape as Announce, with the close message and no media descriptions; it also
// consumes a sequence number.
void CForgedPeers::Leave(forged_participant_t& p) {
    oc_build_t build;
    build.source = {kKorvanaPort, p.address, p.sequence++};
    build.nickname = p.name;
    build.message = kMessageClose;
    uint8_t record[1500];
    const size_t size = BuildOpenContinue(build, record);
    wire::PutAddress(record + kHdrDestAddress, fClientAt.sin_addr.s_addr);
    SendRaw(record, size);
}

void CForgedPeers::SendFrame(forged_participant_t& p, const std::vector<uint8_t>& jpeg,
                             int64_t nowUs, int dropEvery) {
    VideoFragmentSource source;
    source.reflectorPort = kKorvanaPort;
    source.srcPort = kKorvanaPort;
    source.srcAddress = p.address;
    // Pre-incremented, so the first frame is 1; the uint16_t wraps to 0 after 65535.
    source.frameNumber = ++p.frameNumber;
    source.codecGeneration = 1;
    source.firstSequence = p.sequence;
    const auto datagrams =
        FragmentFrame({jpeg.data(), uint32_t(jpeg.size()), true}, source, kMaxPacketLength);
    // Advanced by the full fragment count, including fragments skipped below, so a dropped
    // fragment leaves a gap in the sequence as real loss would.
    p.sequence += uint32_t(datagrams.size());
    for (const auto& datagram : datagrams) {
        // fFragments counts fragments of every participant and frame. With dropEvery 20, the 20th,
        // 40th, ... fragment overall is skipped, so which part of a frame goes missing shifts from
        // frame to frame.
        if (dropEvery > 0 && ++fFragments % uint64_t(dropEvery) == 0)
            continue;
        SendRaw(datagram.data(), datagram.size());
    }
    // A 256-slot ring indexed by the low byte of the frame number: frame 257 overwrites frame 1's
    // send time.
    p.sentUs[p.frameNumber & 255] = nowUs;
}

void CForgedPeers::SendAudio(forged_participant_t& p, const std::vector<uint8_t>& encoded,
                             uint32_t samples) {
    // Created on first use for each address and kept for the life of this object, so its datagram
    // count carries over between calls.
    auto& writer = fAudioWriters[p.address];
    if (!writer)
        writer = std::make_unique<CAudioDatagramWriter>();
    korvana_hdr_t header;
    BuildHeader(&header, {kKorvanaPort, p.address, 0}, kKorvanaPort, 0, kDataTypeAudio);
    header.dest_address = fClientAt.sin_addr.s_addr;
    uint8_t headerBytes[kKorvanaHeaderSize];
    EncodeHeader(header, headerBytes);
    // The lambda captures this to reach SendRaw; a participant without a codec sends as codec 0.
    writer->Send(headerBytes, audio_datagram::kMaxPacketBytes, encoded, p.audioCodec.value_or(0), 0,
                 p.audioTimestamp,
                 [this](const uint8_t* datagram, size_t size) { SendRaw(datagram, size); });
    // Counts samples: three blocks of 160 starting at 0 leave it at 480.
    p.audioTimestamp += samples;
}

void CForgedPeers::SendChat(forged_participant_t& p, const std::string& text) {
    std::vector<uint8_t> payload;
    // The length byte holds the nickname length only up to 255; the text follows with no
    // terminator.
    payload.push_back(uint8_t(p.name.size()));
    payload.insert(payload.end(), p.name.begin(), p.name.end());
    payload.insert(payload.end(), text.begin(), text.end());
    // Header, a 32-byte item header and the payload, zero-filled so item bytes not set below read
    // as 0.
    std::vector<uint8_t> datagram(kKorvanaHeaderSize + 32 + payload.size(), 0);
    korvana_hdr_t header;
    header.dest_kind = kDestEverybody;
    header.dest_port = kKorvanaPort;
    header.dest_address = fClientAt.sin_addr.s_addr;
    header.src_kind = 1;
    header.src_port = kKorvanaPort;
    header.src_address = p.address;
    header.data_type = kDataTypeChat;
    header.length = uint16_t(datagram.size());
    EncodeHeader(header, datagram.data());
    // The chat item: kind 32 (public text), one part, the 'KVtk' class, item number and
    // identifier, the text's length.
    uint8_t* item = datagram.data() + kKorvanaHeaderSize;
    item[1] = 32;
    wire::PutU32(item + 4, 1);
    wire::PutU16(item + 10, uint16_t(payload.size()));
    std::memcpy(item + 12, "KVtk", 4);
    // p.chatItem starts at 1, so the first item carries 1 and 0 here; each call advances it by
    // one.
    wire::PutU32(item + 16, p.chatItem);
    wire::PutU32(item + 20, p.chatItem - 1);
    wire::PutU32(item + 24, uint32_t(payload.size()));
    ++p.chatItem;
    std::memcpy(item + 32, payload.data(), payload.size());
    SendRaw(datagram.data(), datagram.size());
}

// Fills a gradient: one channel ramps with x, one with y, one with (x*y)>>4 cut to a byte. Pixel
// (160,120) gets 127, 127 and 1200, which wraps to 176. The result is what the compressor handed
// to the catcher by the time CompressAndSend returns, empty if nothing.
std::vector<uint8_t> MakeTestJpeg() {
    auto* picture = new CGWorld(MakeRect(0, 0, kHeight, kWidth));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture->Row(y)[x] = pixel::Make(0, uint8_t(x * 255 / kWidth),
                                             uint8_t(y * 255 / kHeight), uint8_t((x * y) >> 4));
    CFrameCatcher catcher;
    CImageCompression* compressor = CreateImageCompression(codec::kMjpa);
    compressor->Initialise(&catcher, picture, 512);
    compressor->Begin();
    compressor->CompressAndSend();
    compressor->RefDel();
    picture->RefDel();
    return catcher.frame;
}

// A text search, not a parser: finds the first "key": with no space before the colon, skips
// spaces, then returns a quoted value up to the next quote or a bare value up to the next comma or
// brace. In {"port": 5000, "name": "bob"}, port gives "5000" and name gives "bob".
std::string JsonField(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    size_t at = line.find(tag);
    if (at == std::string::npos)
        return {};
    at += tag.size();
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at < line.size() && line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    size_t end = at;
    while (end < line.size() && line[end] != ',' && line[end] != '}')
        ++end;
    return line.substr(at, end - at);
}

// Each /proc file that cannot be opened leaves its fields at zero, so a process that has ended
// yields an all-zero sample.
process_sample_t SampleProcess(int pid) {
    process_sample_t sample;
    const std::string proc = "/proc/" + std::to_string(pid);
    if (FILE* stat = std::fopen((proc + "/stat").c_str(), "r")) {
        // Zero-filled and read to one byte short, so the text stays terminated for strrchr.
        char buffer[1024] = {};
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
        std::fclose(stat);
        // The fields after the command name, which ends with the last ')'.
        const char* rest = std::strrchr(buffer, ')');
        if (n > 0 && rest) {
            // rest + 2 skips ") " and lands on field 3; utime and stime are fields 14 and 15 in
            // clock ticks, turned into seconds by _SC_CLK_TCK.
            std::istringstream fields(rest + 2);
            std::string field;
            unsigned long long utime = 0, stime = 0;
            for (int i = 3; fields >> field; ++i) {
                if (i == 14)
                    utime = std::stoull(field);
                if (i == 15) {
                    stime = std::stoull(field);
                    break;
                }
            }
            sample.cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
        }
    }
    if (FILE* status = std::fopen((proc + "/status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            // The values are in kB, hence /1024 for MB; atof skips the spaces after the label.
            if (!std::strncmp(line, "VmRSS:", 6))
                sample.rssMb = std::atof(line + 6) / 1024;
            else if (!std::strncmp(line, "VmHWM:", 6))
                sample.hwmMb = std::atof(line + 6) / 1024;
            else if (!std::strncmp(line, "Threads:", 8))
                sample.threads = std::atoi(line + 8);
        }
        std::fclose(status);
    }
    if (DIR* fds = opendir((proc + "/fd").c_str())) {
        while (dirent* entry = readdir(fds)) {
            // Skips "." and ".."; each other entry is one open descriptor.
            if (entry->d_name[0] != '.')
                ++sample.descriptors;
        }
        closedir(fds);
    }
    return sample;
}

// steady_clock never jumps with wall-clock changes; its epoch is arbitrary, so only differences
// are meaningful.
int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
