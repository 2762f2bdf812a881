/*
 * Converts between RIFF wave bytes and 16-bit samples. ParseWave walks the chunks of a whole file
 * in memory and turns 16-bit PCM or 32-bit float data into int16. BuildWave lays out a 44-byte
 * header and the samples in one vector. CWaveWriter streams samples to a file and rewrites the
 * header on Flush and Close, so its length fields count the frames written so far. Multi-byte
 * fields are little-endian, read and written byte by byte whatever the host's order.
 */
#include "audio/CWaveFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/AudioLevels.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The RIFF size field holds 36 + data bytes in 32 bits, so this is the most data it can count.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Twelve bytes of RIFF header, a 16-byte fmt body with its 8-byte chunk header, and the data
// chunk's 8 bytes make 44, so the RIFF size is 36 + data. At 8000 Hz stereo the byte rate is 8000
// * 2 * 2 = 32000 and each frame takes 4 bytes.
void MakeHeader(uint8_t header[44], uint32_t dataBytes, int channels, int sampleRate) {
    std::memcpy(header, "RIFF", 4);
    PutLe32(header + 4, 36 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, kFormatPcm);
    PutLe16(header + 22, uint16_t(channels));
    PutLe32(header + 24, uint32_t(sampleRate));
    PutLe32(header + 28, uint32_t(sampleRate) * uint32_t(channels) * 2);
    PutLe16(header + 32, uint16_t(channels * 2));
    PutLe16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutLe32(header + 40, dataBytes);
}

}  // namespace

int ParseWave(const uint8_t* data, size_t size, wave_t* out) {
    if (!data || !out || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return -1;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    // Chunks start after the 12-byte RIFF header. The value of at never passes size, since each
    // advance is checked against what is left.
    size_t at = 12;
    while (size - at >= 8) {
        const uint8_t* chunk = data + at;
        const uint32_t chunkBytes = Le32(chunk + 4);
        const size_t bodyAt = at + 8;
        const size_t available = size - bodyAt;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkBytes < 16 || available < 16)
                return -1;
            const uint8_t* fmt = data + bodyAt;
            format = Le16(fmt);
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            bits = Le16(fmt + 14);
            if (format == kFormatExtensible) {
                if (chunkBytes < 26 || available < 26)
                    return -1;
                format = Le16(fmt + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A fmt chunk must come before the data, and headers outside 1..64 channels or
            // 1..1000000 Hz are refused.
            if (!haveFormat || channels == 0 || channels > 64 || rate == 0 || rate > 1'000'000)
                return -1;
            const bool pcm16 = format == kFormatPcm && bits == 16;
            const bool float32 = format == kFormatFloat && bits == 32;
            if (!pcm16 && !float32)
                return -1;
            const size_t sampleBytes = bits / 8;
            const size_t frameBytes = sampleBytes * channels;
            // A data length past the end of the bytes is cut to what is there, and a trailing
            // partial frame is dropped: 10 bytes of 16-bit stereo (4 per frame) give 2 frames.
            const size_t dataBytes = std::min<size_t>(chunkBytes, available);
            const size_t frames = dataBytes / frameBytes;
            const uint8_t* samples = data + bodyAt;
            out->sampleRate = int(rate);
            out->channels = channels;
            out->samples.resize(frames * channels);
            for (size_t i = 0; i < out->samples.size(); ++i) {
                if (pcm16) {
                    out->samples[i] = int16_t(Le16(samples + 2 * i));
                } else {
                    const uint32_t raw = Le32(samples + 4 * i);
                    float value;
                    // Copying the bits reads the float without an unaligned or type-punned load.
                    std::memcpy(&value, &raw, 4);
                    out->samples[i] = FloatToInt16(value);
                }
            }
            return 0;
        }
        // Chunks are padded to an even length.
        const size_t advance = 8 + size_t(chunkBytes) + (chunkBytes & 1);
        // A chunk whose stated length runs past the end stops the walk, and the parse returns -1.
        if (advance > size - at)
            break;
        at += advance;
    }
    return -1;
}

int ReadWaveFile(const std::string& path, wave_t* out, size_t maxBytes) {
    // Opened at the end so tellg gives the file's size, which is checked against maxBytes before
    // anything is allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return -1;
    const std::streamoff size = in.tellg();
    if (size < 0 || uint64_t(size) > maxBytes)
        return -1;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return -1;
    return ParseWave(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> BuildWave(const int16_t* samples, size_t frames, int channels,
                               int sampleRate) {
    const size_t count = frames * size_t(channels);
    std::vector<uint8_t> out(44 + 2 * count);
    MakeHeader(out.data(), uint32_t(2 * count), channels, sampleRate);
    for (size_t i = 0; i < count; ++i)
        PutLe16(out.data() + 44 + 2 * i, uint16_t(samples[i]));
    return out;
}

CWaveWriter::~CWaveWriter() {
    Close();
}

int CWaveWriter::Open(const std::string& path, int sampleRate, int channels) {
    Close();
    if (sampleRate <= 0 || channels <= 0 || channels > 64)
        return -1;
    fFile = std::fopen(path.c_str(), "wb");
    if (!fFile)
        return -1;
    fSampleRate = sampleRate;
    fChannels = channels;
    fFrames = 0;
    // A header for zero frames goes out at once, so the data starts at byte 44.
    return WriteHeader();
}

int CWaveWriter::Append(const int16_t* samples, size_t frames) {
    if (!fFile)
        return -1;
    const size_t count = frames * size_t(fChannels);
    // Checked before writing, so an Append that would pass the limit writes nothing and leaves the
    // count as it was.
    if ((fFrames + frames) * uint64_t(fChannels) * 2 > kMaxDataBytes)
        return -1;  // a wave file cannot describe more
    std::vector<uint8_t> bytes(2 * count);
    for (size_t i = 0; i < count; ++i)
        PutLe16(bytes.data() + 2 * i, uint16_t(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), fFile) != bytes.size())
        return -1;
    fFrames += frames;
    return 0;
}

int CWaveWriter::Flush() {
    if (!fFile)
        return -1;
    // Rewrites the header so the file as it stands describes the frames appended so far.
    return WriteHeader();
}

int CWaveWriter::Close() {
    if (!fFile)
        return -1;
    int result = WriteHeader();
    // A close failure overrides a good header write, and fFile is cleared either way.
    if (std::fclose(fFile) != 0)
        result = -1;
    fFile = nullptr;
    return result;
}

int CWaveWriter::WriteHeader() {
    uint8_t header[44];
    MakeHeader(header, uint32_t(fFrames * uint64_t(fChannels) * 2), fChannels, fSampleRate);
    // The end is remembered so the next Append continues after the data. Right after Open it is 0,
    // and writing the header itself leaves the position at 44.
    const long end = std::ftell(fFile);
    if (std::fseek(fFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 44, fFile) != 44)
        return -1;
    if (end > 44 && std::fseek(fFile, end, SEEK_SET) != 0)
        return -1;
    return std::fflush(fFile) == 0 ? 0 : -1;
}
