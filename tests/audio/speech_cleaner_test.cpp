// The echo canceller on rooms made in memory: the microphone hears the speaker's sound late and
// at half its level, then a near-end talker alone. Once the canceller has found the delay and
// learned the room, the echo must fall by at least 15 dB, and the near end must pass. The
// rooms include what a real sound path does: an echo later than the canceller's tail, an echo
// that slips later mid-call (the speaker's device ran late) and a microphone whose reader fell
// behind and lost half a second of capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/CSpeechCleaner.h"
#include "tests/audio/SpeechLike.h"

namespace {

constexpr int kBlock = CSpeechCleaner::kBlockSamples;
constexpr size_t kRate = 8000;
constexpr size_t kFarEnd = 11 * kRate;    // the far end talks until here
constexpr size_t kNearFrom = 12 * kRate;  // then the near end, alone
constexpr size_t kTotal = 15 * kRate;

struct room_t {
    const char* name;
    int delay;    // samples from played to heard
    int slipTo;   // from `eventAt` on the delay is this (0: no slip)
    int dropped;  // at `eventAt` the microphone loses this many samples
    size_t eventAt;
    size_t measureFrom;  // the echo is measured from here to the far end's end
};

struct call_t {
    std::vector<int16_t> sent;  // what would be sent, on the real-time clock
    int delay = -1;
};

call_t Call(const room_t& room, bool cancel) {
    const std::vector<int16_t> far = SpeechLike(kTotal, 11), near = SpeechLike(kTotal, 12);
    CSpeechCleaner cleaner;
    cleaner.SetEchoCancellation(cancel);
    call_t call;
    call.sent.assign(kTotal, 0);
    std::vector<float> played;
    auto play = [&](size_t from, size_t count) {
        played.assign(count, 0);
        for (size_t i = 0; i < count; ++i)
            played[i] = from + i < kFarEnd ? float(far[from + i]) / 32768 : 0;
        cleaner.DevicePlayed(played.data(), int(count), 1, kRate);
    };
    bool dropped = false;
    for (size_t now = 0; now + kBlock <= kTotal; now += kBlock) {
        if (room.dropped && !dropped && now >= room.eventAt) {
            // The reader fell behind: the sound system went on playing while the captured
            // sound of that time was lost.
            play(now, size_t(room.dropped));
            now += size_t(room.dropped);
            dropped = true;
        }
        play(now, kBlock);
        const int delay = room.slipTo && now >= room.eventAt ? room.slipTo : room.delay;
        int16_t mic[kBlock];
        for (size_t i = 0; i < kBlock; ++i) {
            const size_t t = now + i;
            const double echo = t >= size_t(delay) && t - size_t(delay) < kFarEnd
                                    ? 0.5 * far[t - size_t(delay)]
                                    : 0;
            mic[i] = int16_t(echo + (t >= kNearFrom ? near[t] : 0));
        }
        cleaner.Process(mic, int64_t(now + kBlock));
        std::copy_n(mic, kBlock, call.sent.begin() + long(now));
    }
    call.delay = cleaner.GetEchoDelay();
    return call;
}

TEST(SpeechCleaner, EchoFallsByFifteenDecibelsAndTheNearEndPasses) {
    const room_t rooms[] = {
        {"an 80 ms echo path", 640, 0, 0, 0, 7 * kRate},
        {"an echo a second late, beyond the tail", 8000, 0, 0, 0, 8 * kRate},
        {"the echo slips 150 ms later at 4 s", 2000, 3200, 0, 4 * kRate, 7 * kRate},
        {"the microphone loses half a second at 4 s", 2000, 0, 4000, 4 * kRate, 7 * kRate},
    };
    for (const room_t& room : rooms) {
        SCOPED_TRACE(room.name);
        const call_t plain = Call(room, false), cancelled = Call(room, true);
        const double echoDb =
            10 * std::log10(MeanSquare(plain.sent, room.measureFrom, kFarEnd) /
                            std::max(1e-3, MeanSquare(cancelled.sent, room.measureFrom, kFarEnd)));
        const double nearDb =
            10 * std::log10(MeanSquare(cancelled.sent, kNearFrom + kRate, kTotal) /
                            MeanSquare(plain.sent, kNearFrom + kRate, kTotal));
        std::printf("%s: delay found %d, echo %.1f dB less, near end %+.1f dB\n", room.name,
                    cancelled.delay, echoDb, nearDb);
        EXPECT_GE(echoDb, 15.0);
        EXPECT_GT(nearDb, -6.0);
    }
}

}  // namespace
