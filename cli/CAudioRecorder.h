#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "audio/IAudioCodecSink.h"

// Records one participant's decoded audio into a mono 8 kHz wave file, made when the first
// samples arrive. Samples are written as decoded; a pause of more than two seconds between
// them (longer than a busy machine delays them) is written as silence of its length, so the
// recording keeps the rhythm of the talk.
class CAudioRecorder : public IAudioCodecSink {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int64_t kPauseMs = 2000;

    explicit CAudioRecorder(std::string path) : fPath(std::move(path)) {}
    ~CAudioRecorder() override { Close(); }

    // Completes the file; later samples are dropped.
    void Close();
    const std::string& GetPath() const { return fPath; }
    uint64_t GetFrames() const;
    bool Failed() const;
    // When the first samples came (the process's monotonic milliseconds), 0 before.
    int64_t GetStartMs() const;
    // How much later than its place in the talk the latest block came, counted from the
    // first: the playout delay a listener would have needed to hear no gap.
    int64_t GetLateMsMax() const;

    // IAudioCodecSink, from the decoder thread.
    void Play(const int16_t* samples, int bytes) override;
    int Transmit(const uint8_t*, int, uint32_t, bool) override { return 0; }

private:
    mutable std::mutex fLock;
    const std::string fPath;
    CWaveWriter fWriter;
    bool fClosed = false;
    bool fFailed = false;
    int64_t fStartMs = 0;  // when the first samples came
    int64_t fLateMsMax = 0;
    std::vector<int16_t> fMono;
};

// A file name for a participant's recording inside a folder: its name (UTF-8) with path
// separators, control characters and a leading dot replaced, never empty, at most 64 bytes.
std::string RecordingFileName(const std::string& utf8Name);
