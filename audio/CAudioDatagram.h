#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// The audio datagram (data type 3): the 26-byte common header, then the audio header
// (extension-word count, codec, conference ID, time stamp), its extension words and whole
// encoded frames. Multi-byte fields are big-endian.
namespace audio_datagram {

constexpr uint16_t kDataType = 3;
constexpr size_t kCommonHeaderBytes = 26;
constexpr size_t kFixedHeaderBytes = 34;  // up to the extension words
constexpr size_t kHeaderBytes = 38;       // with the one extension word we send
constexpr size_t kMaxPacketBytes = 1472;

constexpr size_t kOffsetDestKind = 0;
constexpr size_t kOffsetSrcAddress = 12;
constexpr size_t kOffsetSeqNum = 16;
constexpr size_t kOffsetMessage = 20;
constexpr size_t kOffsetDataType = 22;
constexpr size_t kOffsetLength = 24;
constexpr size_t kOffsetExtWords = 26;
constexpr size_t kOffsetCodec = 27;
constexpr size_t kOffsetConfId = 28;
constexpr size_t kOffsetTimestamp = 30;
constexpr size_t kOffsetExtension = 34;

}  // namespace audio_datagram

// A received audio datagram, read in place. `payload` points into the datagram.
struct audio_datagram_t {
    uint32_t srcAddress;  // network order, as carried
    uint32_t seqNum;
    uint8_t extWords;
    uint8_t codec;  // low 5 bits of the codec byte
    uint16_t confId;
    uint32_t timestamp;
    std::span<const uint8_t> payload;
};

// Reads an audio datagram of `size` received bytes. Checks, before reading the codec byte,
// that the bytes are there and that the datagram's own `length` covers the 38-byte audio
// header and every extension word it declares. 0, or -1 (nothing in `out` is meaningful).
int ParseAudioDatagram(const uint8_t* data, size_t size, audio_datagram_t* out);

// Cuts encoded frames into audio datagrams and keeps the session's audio counter, which
// starts at 0 for each session and grows by 1 with every Send (the datagrams of one Send
// share it, as they share the time stamp).
class CAudioDatagramWriter {
public:
    using Emit = std::function<void(const uint8_t* datagram, size_t bytes)>;

    // `commonHeader` is the 26-byte header the session builds for data type 3 with message
    // 0; dest_kind, seq_num and length are set here. `maxPacket` is the session's maximum
    // packet length (at most 1472). Returns the number of datagrams emitted, or -1.
    int Send(std::span<const uint8_t> commonHeader, size_t maxPacket, std::span<const uint8_t> data,
             int codec, uint16_t confId, uint32_t timestamp, const Emit& emit);

    void Reset() { fAudioSeq = 0; }
    uint32_t GetAudioSeq() const { return fAudioSeq; }

private:
    std::atomic<uint32_t> fAudioSeq{0};  // sent from the encoder thread, reset by the session
};
