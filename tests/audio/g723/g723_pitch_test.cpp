// The encoder's pitch search over its whole range: a voice whose period lies at the top of the
// range must be coded with that lag, not one short of it (a search that stops early changes
// the bit stream without hurting the signal-to-noise ratio, so no quality test sees it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/audio/g723/G723TestAudio.h"

namespace zorvi::test {
namespace {

constexpr int kFrame = kG723FrameSamples;

// A voiced sound: one damped glottal pulse every `period` samples.
std::vector<int16_t> PulseTrain(size_t frames, int period) {
    std::vector<int16_t> out(frames * kFrame);
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = double(n % size_t(period));
        const double v = 9000.0 * std::exp(-t / 6.0) * std::cos(2 * 3.14159265358979 * t / 9.0);
        out[n] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// The two 7-bit lag fields of an active frame (after the type and the 24 LSP bits).
std::pair<int, int> FrameLags(const uint8_t* frame) {
    auto bits = [frame](int pos, int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++pos)
            value |= ((frame[pos >> 3] >> (pos & 7)) & 1) << i;
        return value;
    };
    return {bits(26, 7) + 18, bits(35, 7) + 18};
}

// The median lag of the active frames after the first (the encoder needs a frame of history).
int MedianLag(int period) {
    std::vector<int> sizes;
    const auto stream = EncodeStream(PulseTrain(16, period), 6300, {0, 0, 0}, &sizes);
    std::vector<int> lags;
    size_t at = 0;
    for (size_t f = 0; f < sizes.size(); ++f) {
        if (f > 0 && sizes[f] == 24) {
            auto [first, second] = FrameLags(stream.data() + at);
            lags.push_back(first);
            lags.push_back(second);
        }
        at += size_t(sizes[f]);
    }
    if (lags.empty())
        return 0;
    std::nth_element(lags.begin(), lags.begin() + std::ptrdiff_t(lags.size() / 2), lags.end());
    return lags[lags.size() / 2];
}

TEST(G723PitchTest, PeriodAtTheTopOfTheRangeGivesTheLongestLag) {
    struct Case {
        int period;
        int lowest, highest;  // of the median frame lag
    };
    // Beyond the longest lag a frame carries (141), the open-loop search must reach its own
    // longest lag so the frames keep to the top of the range; a search one lag short settles
    // on a shorter, wrong lag (133 to 135 here).
    const Case cases[] = {{60, 59, 60}, {120, 119, 120}, {141, 140, 141}, {143, 140, 141}};
    for (const Case& c : cases) {
        const int median = MedianLag(c.period);
        EXPECT_GE(median, c.lowest) << "period " << c.period;
        EXPECT_LE(median, c.highest) << "period " << c.period;
    }
}

}  // namespace
}  // namespace zorvi::test
