#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Sound files for the headless client and tests: RIFF/WAVE with 16-bit integer or 32-bit
// float samples (plain or extensible format), read whole; written as 16-bit.
struct wave_t {
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// 0, or -1 for anything that is not a complete, supported wave file. Float samples are
// saturated into 16 bits; a data chunk longer than the file is cut to what is there.
int ParseWave(const uint8_t* data, size_t size, wave_t* out);
// Reads a file of at most `maxBytes`; 0 or -1.
int ReadWaveFile(const std::string& path, wave_t* out, size_t maxBytes = size_t(1) << 30);

// Writes a wave file as samples arrive and completes its header on Close, so a recording
// cut short by a crash is still readable up to its last Flush.
class CWaveWriter {
public:
    CWaveWriter() = default;
    ~CWaveWriter();
    CWaveWriter(const CWaveWriter&) = delete;
    CWaveWriter& operator=(const CWaveWriter&) = delete;

    int Open(const std::string& path, int sampleRate, int channels);
    int Append(const int16_t* samples, size_t frames);
    int Flush();  // writes the header for what was appended so far
    int Close();
    bool IsOpen() const { return fFile != nullptr; }
    uint64_t GetFrames() const { return fFrames; }

private:
    int WriteHeader();

    FILE* fFile = nullptr;
    int fSampleRate = 0;
    int fChannels = 0;
    uint64_t fFrames = 0;
};

// A whole 16-bit wave file in memory.
std::vector<uint8_t> BuildWave(const int16_t* samples, size_t frames, int channels, int sampleRate);
