/*
 * Records the audio handed to Play into a file opened on the first block, keeping one sample of
 * each stereo frame. Pauses are padded with silence so that file time follows the clock from that
 * first block. All state sits under one lock, so the getters may run on other threads while Play
 * writes. After Close or a failed open, later blocks are ignored.
 */
#include "cli/CAudioRecorder.h"

#include <algorithm>

#include "foundation/CClock.h"

void CAudioRecorder::Close() {
    std::lock_guard<std::mutex> lock(fLock);
    fClosed = true;
    fWriter.Close();
}

uint64_t CAudioRecorder::GetFrames() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fWriter.GetFrames();
}

int64_t CAudioRecorder::GetStartMs() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fStartMs;
}

int64_t CAudioRecorder::GetLateMsMax() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fLateMsMax;
}

bool CAudioRecorder::Failed() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fFailed;
}

void CAudioRecorder::Play(const int16_t* samples, int bytes) {
    const size_t frames = bytes > 0 ? size_t(bytes) / 4 : 0;  // stereo 16-bit
    if (!samples || frames == 0)
        return;
    std::lock_guard<std::mutex> lock(fLock);
    if (fClosed || fFailed)
        return;
    const int64_t now = NowMillis();
    if (!fWriter.IsOpen()) {
        if (fWriter.Open(fPath, kSampleRate, 1) != 0) {
            fFailed = true;
            return;
        }
        fStartMs = now;
    }
    // Example: 1500 ms after the first block, due is 1.5 seconds' worth of frames. If the
    // shortfall exceeds kPauseMs it is filled with zeros; otherwise the lag in milliseconds only
    // raises fLateMsMax.
    const int64_t due = (now - fStartMs) * kSampleRate / 1000;
    const int64_t behind = due - int64_t(fWriter.GetFrames());
    if (behind > kPauseMs * kSampleRate / 1000) {
        fMono.assign(size_t(behind), 0);
        fWriter.Append(fMono.data(), fMono.size());
    } else {
        fLateMsMax = std::max(fLateMsMax, behind * 1000 / kSampleRate);
    }
    fMono.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        fMono[i] = samples[2 * i];  // both channels carry the sample
    fWriter.Append(fMono.data(), frames);
    fWriter.Flush();
}

std::string RecordingFileName(const std::string& utf8Name) {
    constexpr size_t kMaxBytes = 64;
    std::string name;
    for (const char c : utf8Name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unsafe =
            byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || (name.empty() && c == '.');
        name += unsafe ? '_' : c;
    }
    // Cut at a character boundary so the name stays valid UTF-8.
    if (name.size() > kMaxBytes) {
        size_t cut = kMaxBytes;
        // Backs off continuation bytes (10xxxxxx). For example, if byte 64 continues a two-byte
        // character that starts at 63, the cut lands at 63.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    if (name.empty())
        name = "participant";
    return name + ".wav";
}
