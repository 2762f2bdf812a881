// An independent G.729 decoder (the ffmpeg command line) reads voxpack's serial frames and
// must hear the same speech as voxunpack does.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/companions/CFilterProcess.h"
#include "tests/companions/TestSignal.h"

namespace {

namespace fs = std::filesystem;

// Runs a command found on PATH with its output discarded; returns its exit status.
int run_command(std::vector<std::string> args) {
    // args is a by-value copy, so data() yields writable char pointers, which is what
    // posix_spawnp's argv needs. Those pointers stay valid until the child has been spawned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All three standard streams go to /dev/null, so the tool reads no input and its output does
    // not mix with the test's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure, such as a tool missing from PATH, gives -1. A child ended by a signal also
    // gives -1, so callers cannot tell the two apart.
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Any exit code counts as installed, even a nonzero one from rejecting "-h". Only a failed spawn
// or a death by signal makes a tool look missing.
bool on_path(const std::string& tool) {
    return run_command({tool, "-h"}) >= 0;
}

// A missing or unreadable file yields an empty vector, not an error.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Segmental SNR over 10 ms segments: each segment's SNR is clamped to -10..35 dB and the
// segments too quiet to judge (mean power under 30 dB re 1 LSB^2) are left out.
double segmental_snr(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
                     size_t* segmentsUsed) {
    double total = 0;
    size_t used = 0;
    size_t n = std::min(reference.size(), test.size());
    // 80 samples are 10 ms at the 8000 Hz that sox converts to. A trailing run shorter than 80
    // samples is ignored.
    for (size_t at = 0; at + 80 <= n; at += 80) {
        double signal = 0, noise = 0;
        for (size_t i = at; i < at + 80; ++i) {
            double d = double(reference[i]) - double(test[i]);
            signal += double(reference[i]) * reference[i];
            noise += d * d;
        }
        // The threshold is 80 × 1000: a segment of constant amplitude 30 sums to 72000 and is
        // skipped, while amplitude 32 sums to 81920 and is kept.
        if (signal < 80 * 1000.0)
            continue;
        // Flooring the noise at 1 keeps identical segments finite. A signal sum of 8e6 with no
        // error gives 10·log10(8e6) ≈ 69 dB, which the clamp then cuts to 35.
        double snr = 10 * std::log10(signal / std::max(noise, 1.0));
        total += std::clamp(snr, -10.0, 35.0);
        ++used;
    }
    *segmentsUsed = used;
    // With no segments loud enough to judge, the result is 0 dB rather than a division by zero.
    return used ? total / double(used) : 0;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a mutable buffer.
        std::string pattern = (fs::temp_directory_path() / "vox-XXXXXX").string();
        fPath = mkdtemp(pattern.data());
    }
    // The destructor removes the directory and every file the test wrote into it, including when
    // an ASSERT returns early.
    ~TempDir() { fs::remove_all(fPath); }
    const fs::path& Path() const { return fPath; }

private:
    fs::path fPath;
};

}  // namespace

TEST(IndependentDecoder, FfmpegHearsWhatVoxunpackHears) {
    // The test is skipped rather than failed when any of the three tools is absent.
    for (const char* tool : {"espeak-ng", "sox", "ffmpeg"}) {
        if (!on_path(tool))
            GTEST_SKIP() << tool << " is not installed";
    }
    TempDir dir;
    const fs::path wav = dir.Path() / "speech.wav", raw = dir.Path() / "speech.raw",
                   bits = dir.Path() / "speech.bit", ffmpegPcm = dir.Path() / "ffmpeg.raw";
    ASSERT_EQ(run_command({"espeak-ng", "-w", wav.string(),
                           "Seven brown foxes jumped over the quiet river while the "
                           "children watched from the old stone bridge."}),
              0);
    // sox turns espeak's WAV into what voxpack reads: headerless 16-bit signed samples, mono, at
    // 8000 Hz.
    ASSERT_EQ(run_command({"sox", wav.string(), "-r", "8000", "-c", "1", "-b", "16", "-e",
                           "signed-integer", "-t", "raw", raw.string()}),
              0);
    std::vector<uint8_t> pcm = read_file(raw);
    // More than 16000 bytes means over one second of audio at 8000 two-byte samples a second.
    ASSERT_GT(pcm.size(), 16000u);

    ProgramResult packed = run_filter(VOXPACK_PATH, pcm);
    ASSERT_TRUE(packed.ExitedWith(0));
    // voxpack emits one serial frame per whole input block and drops a trailing partial block, so
    // the output size is the whole-block count times the frame size.
    ASSERT_EQ(packed.out.size(), pcm.size() / kBlockBytes * kSerialBytes);
    // The frames go to a file because ffmpeg reads them from disk through its "bit" input format.
    write_file(bits, packed.out);

    ProgramResult ours = run_filter(VOXUNPACK_PATH, packed.out);
    ASSERT_TRUE(ours.ExitedWith(0));
    ASSERT_EQ(
        run_command({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "bit", "-i",
                     bits.string(), "-f", "s16le", "-ac", "1", "-ar", "8000", ffmpegPcm.string()}),
        0);
    // ffmpeg's samples are the reference in the SNR below, and voxunpack's are the signal under
    // test.
    std::vector<int16_t> theirs = as_samples(read_file(ffmpegPcm));
    std::vector<int16_t> mine = as_samples(ours.out);
    EXPECT_EQ(theirs.size(), mine.size());

    size_t segments = 0;
    double snr = segmental_snr(theirs, mine, &segments);
    std::printf("segmental SNR of voxunpack against ffmpeg: %.1f dB over %zu segments\n", snr,
                segments);
    RecordProperty("segmental_snr_db", std::to_string(snr));
    EXPECT_GT(segments, 100u);
    // The pass mark is statistical: at least 100 judged segments, which is one second of loud
    // speech, and a mean of at least 15 dB.
    EXPECT_GE(snr, 15.0);
}
