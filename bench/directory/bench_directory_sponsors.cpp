// Reading a sponsor configuration of a few hundred sponsors against the plain work
// underneath: splitting the same text into lines.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/RatioReporter.h"
#include "directory/SponsorConfig.h"

namespace {

// Builds the same text for both runs: a header line, then 300 sponsors of three lines each, with
// sponsors 0, 3, 6 and so on marked adult; sponsors 0, 50, ... 250 also add an adult line ending
// in "\n\r\n", which leaves a lone "\r" line behind it.
std::string Configuration() {
    std::string text = "# the maker's sponsors\n";
    for (int i = 0; i < 300; ++i) {
        text += "sponsor https://sponsor" + std::to_string(i) + ".example.org/welcome\n";
        text += "  image banner-" + std::to_string(i) + ".png\n";
        text += i % 3 ? "refs any\n" : "refs adult\n";
        if (i % 50 == 0)
            text += "adult reflector" + std::to_string(i) + ".example.org\n\r\n";
    }
    return text;
}

void BM_BaselineSplitLines(benchmark::State& state) {
    const std::string text = Configuration();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
            // Empty lines are not counted but the "\r" lines are, so each pass counts 1 + 900 + 6
            // + 6 = 913.
            lines += !line.empty();
            // With no newline left, jump to the end so the loop stops after the last piece.
            at = end == std::string::npos ? text.size() : end + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BaselineSplitLines);

void BM_ParseSponsorConfig(benchmark::State& state) {
    const std::string text = Configuration();
    for (auto _ : state) {
        const auto lines = ParseSponsorConfig(text);
        // Only the result's data pointer is kept alive, enough that the parse cannot be dropped.
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ParseSponsorConfig);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_ParseSponsorConfig", "BM_BaselineSplitLines"}});
}
