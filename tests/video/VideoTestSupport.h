#pragma once

// Helpers for the video tests: a private temporary folder, running the ffmpeg command line,
// reading files, and a test picture.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"

extern char** environ;

namespace videotest {

using TempDir = TempFolder;

// Runs a program found on PATH and waits for it; its exit status, or -1.
inline int Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ffmpeg quietly, overwriting its output.
inline int Ffmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"});
    return Run(arguments);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A smooth picture with some detail: diagonal gradients and a few solid blocks.
inline void DrawTestPicture(CGWorld& image, int phase = 0) {
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            uint8_t r = uint8_t((x * 255) / std::max(1, image.Width() - 1));
            uint8_t g = uint8_t((y * 255) / std::max(1, image.Height() - 1));
            uint8_t b = uint8_t(((x + y + phase) * 2) & 0xFF);
            const int bx = (x + phase) / 40;
            const int by = y / 40;
            if ((bx + by) % 3 == 0) {
                r = 230;
                g = 40;
                b = 40;
            }
            row[x] = pixel::Make(0, r, g, b);
        }
    }
}

// Mean absolute difference per channel between two pictures of the same size.
inline double MeanDifference(const CGWorld& a, const CGWorld& b) {
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Row(y)[x];
            const uint32_t q = b.Row(y)[x];
            sum += std::abs(pixel::Red(p) - pixel::Red(q)) +
                   std::abs(pixel::Green(p) - pixel::Green(q)) +
                   std::abs(pixel::Blue(p) - pixel::Blue(q));
        }
    }
    return sum / (3.0 * a.Width() * a.Height());
}

}  // namespace videotest
