// Helpers for the G.723.1 tests: a private scratch folder, running the outside tools
// (espeak-ng, sox, ffmpeg) without a shell, raw sample files and whole-stream coding.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/g723/g723.h"

extern char** environ;

namespace zorvi::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder; HOME and XDG_* point into it so the
// tools run here keep their settings out of the real home.
inline fs::path ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "zorvi-g723-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) {
        return {};
    }
    const fs::path dir = made;
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    return dir;
}

// Runs a program found on PATH with its output and errors in the given files; returns its
// exit status, or -1 when it could not be started or did not exit normally.
inline int RunProgram(const std::vector<std::string>& args, const fs::path& outFile,
                      const fs::path& errFile) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

inline void WriteBytes(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<int16_t> ReadSamples(const fs::path& path) {
    const std::string text = ReadText(path);
    std::vector<int16_t> samples(text.size() / 2);
    std::memcpy(samples.data(), text.data(), samples.size() * 2);
    return samples;
}

// Speech made by espeak-ng and brought to 8 kHz mono 16-bit by sox; empty when a tool fails.
inline std::vector<int16_t> SpokenSpeech(const fs::path& dir, const std::string& text) {
    const fs::path wav = dir / "speech22.wav";
    const fs::path raw = dir / "speech.raw";
    if (RunProgram({"espeak-ng", "-w", wav.string(), text}, dir / "espeak.out",
                   dir / "espeak.err") != 0) {
        return {};
    }
    // Without dither, so the same text gives the same samples on every run.
    if (RunProgram({"sox", "-D", wav.string(), "-r", "8000", "-c", "1", "-b", "16", "-e",
                    "signed-integer", raw.string()},
                   dir / "sox.out", dir / "sox.err") != 0) {
        return {};
    }
    return ReadSamples(raw);
}

inline const char* kSpokenText =
    "The quick brown fox jumps over the lazy dog. Speech coding at low rates needs a careful "
    "analysis of pitch and spectrum. One, two, three, four, five. Conference calls carry "
    "voices from many places at once.";

// Deterministic white noise of the given RMS.
inline std::vector<int16_t> WhiteNoise(size_t count, double rms, uint32_t seed = 1) {
    std::vector<int16_t> out(count);
    for (auto& s : out) {
        double sum = 0;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1664525u + 1013904223u;
            sum += (seed >> 8) / double(1 << 24);
        }
        s = static_cast<int16_t>(std::lround((sum - 6.0) * rms));
    }
    return out;
}

inline double Rms(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return count ? std::sqrt(sum / count) : 0;
}

// Codes whole 240-sample frames of `samples` into one byte stream.
inline std::vector<uint8_t> EncodeStream(const std::vector<int16_t>& samples, int rate,
                                         g723_options_t options,
                                         std::vector<int>* frameSizes = nullptr) {
    std::vector<uint8_t> stream;
    g723_state_t* state = g723_init(rate, &options);
    if (!state) {
        return stream;
    }
    for (size_t at = 0; at + kG723FrameSamples <= samples.size(); at += kG723FrameSamples) {
        uint8_t frame[kG723MaxFrameBytes];
        const int bytes = g723_encode(state, samples.data() + at, frame);
        stream.insert(stream.end(), frame, frame + bytes);
        if (frameSizes) {
            frameSizes->push_back(bytes);
        }
    }
    g723_cleanup(state);
    return stream;
}

// A SID frame and the untransmitted frame after it, from our encoder on digital silence
// (after the detector's initial hangover).
inline std::vector<uint8_t> SilenceFrames(int rate) {
    std::vector<int> sizes;
    const auto stream =
        EncodeStream(std::vector<int16_t>(20 * kG723FrameSamples, 0), rate, {1, 0, 1}, &sizes);
    size_t at = 0;
    for (size_t f = 0; f + 1 < sizes.size(); at += sizes[f], ++f) {
        if (sizes[f] == 4 && sizes[f + 1] == 1) {
            return {stream.begin() + at, stream.begin() + at + 5};
        }
    }
    return {};
}

// Decodes a byte stream frame by frame, finding each frame's length from its first byte.
inline std::vector<int16_t> DecodeStream(const std::vector<uint8_t>& stream, int usePf,
                                         int* blocks = nullptr) {
    std::vector<int16_t> out;
    g723_options_t options{0, usePf, 0};
    g723_state_t* state = g723_init(5300, &options);
    if (!state) {
        return out;
    }
    int count = 0;
    for (size_t at = 0; at < stream.size();) {
        const size_t bytes = g723_size(&stream[at]);
        if (at + bytes > stream.size()) {
            break;
        }
        int16_t samples[kG723FrameSamples];
        if (g723_decode(state, samples, &stream[at], 0) == 0) {
            ++count;
        }
        out.insert(out.end(), samples, samples + kG723FrameSamples);
        at += bytes;
    }
    g723_cleanup(state);
    if (blocks) {
        *blocks = count;
    }
    return out;
}

}  // namespace zorvi::test
