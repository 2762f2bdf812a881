// The echo delay search: the delay of a speech-like echo is found to the sample wherever it
// lies in the searched range, also when the microphone's blocks are paired with the reference
// at an offset; nothing is claimed when the far end is quiet or the microphone hears someone
// else; and a delay in use is kept unless another matches clearly better.
#include <gtest/gtest.h>

#include "audio/CEchoDelayEstimator.h"
#include "tests/audio/SpeechLike.h"

namespace {

constexpr int kMaxDelay = 20000;
constexpr int kWindow = 16000;
constexpr int kBlock = 240;

// Feeds `seconds` of the far end's speech and what the microphone hears (the far end `delay`
// samples late at half level, plus `other`), block by block, each block paired with the
// reference's newest point.
CEchoDelayEstimator Listen(const std::vector<int16_t>& far, const std::vector<int16_t>& mic) {
    CEchoDelayEstimator estimator(kMaxDelay, kWindow);
    for (size_t at = 0; at + kBlock <= far.size(); at += kBlock) {
        estimator.AddReference(far.data() + at, kBlock);
        estimator.AddMicrophone(mic.data() + at, kBlock, int64_t(at));
    }
    return estimator;
}

std::vector<int16_t> Echo(const std::vector<int16_t>& far, int delay, double gain,
                          const std::vector<int16_t>* other = nullptr) {
    std::vector<int16_t> mic(far.size());
    for (size_t i = 0; i < far.size(); ++i) {
        const double echo = i >= size_t(delay) ? gain * far[i - size_t(delay)] : 0;
        mic[i] = int16_t(std::clamp(echo + (other ? (*other)[i] : 0), -32000.0, 32000.0));
    }
    return mic;
}

TEST(EchoDelayEstimator, FindsTheDelayToTheSample) {
    const std::vector<int16_t> far = SpeechLike(8000 * 6, 1);
    for (const int delay : {0, 77, 880, 2480, 7777, 15000, 19000}) {
        SCOPED_TRACE(delay);
        const CEchoDelayEstimator estimator = Listen(far, Echo(far, delay, 0.5));
        const std::optional<int> found = estimator.Estimate();
        ASSERT_TRUE(found.has_value()) << "correlation " << estimator.GetLastCorrelation();
        EXPECT_EQ(*found, delay);
    }
}

TEST(EchoDelayEstimator, ClaimsNothingWithoutAnEchoToMatch) {
    const std::vector<int16_t> far = SpeechLike(8000 * 6, 1);
    const std::vector<int16_t> someoneElse = SpeechLike(8000 * 6, 2);
    const std::vector<int16_t> silence(far.size(), 0);
    struct case_t {
        const char* name;
        std::vector<int16_t> reference, mic;
    } cases[] = {
        {"the far end is quiet, the near end talks", silence, someoneElse},
        {"the microphone hears only someone else", far, someoneElse},
        {"the microphone hears nothing", far, silence},
        {"too little heard yet", std::vector<int16_t>(far.begin(), far.begin() + 4000),
         Echo(std::vector<int16_t>(far.begin(), far.begin() + 4000), 400, 0.5)},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Listen(c.reference, c.mic).Estimate().has_value());
    }
}

TEST(EchoDelayEstimator, KeepsTheDelayInUseUnlessAnotherIsClearlyBetter) {
    const std::vector<int16_t> far = SpeechLike(8000 * 6, 3);
    const CEchoDelayEstimator estimator = Listen(far, Echo(far, 3000, 0.5));
    // One sample off matches nearly as well: kept. Far off: the true delay replaces it.
    EXPECT_EQ(estimator.Estimate(3001), 3001);
    EXPECT_EQ(estimator.Estimate(9000), 3000);
}

TEST(EchoDelayEstimator, FollowsThePairingOfTheMicrophonesBlocks) {
    // The microphone's blocks are paired 1,000 samples after the reference point they were
    // captured beside: the delay counts from the pairing.
    const std::vector<int16_t> far = SpeechLike(8000 * 6, 4);
    const std::vector<int16_t> mic = Echo(far, 2000, 0.5);
    CEchoDelayEstimator estimator(kMaxDelay, kWindow);
    for (size_t at = 0; at + kBlock <= far.size(); at += kBlock) {
        estimator.AddReference(far.data() + at, kBlock);
        estimator.AddMicrophone(mic.data() + at, kBlock, int64_t(at) + 1000);
    }
    EXPECT_EQ(estimator.Estimate(), 3000);
}

}  // namespace
