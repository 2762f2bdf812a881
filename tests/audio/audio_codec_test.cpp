/*
 * Exercises the threaded codec base class, the codec id lookup tables and the bandwidth warner. A
 * counting subclass turns each worker step into one 4-byte read and one play, so the tests can see
 * opens, closes and output blocks reaching a collecting sink through a slot. Codecs and slots are
 * reference counted, so every new is paired with RefDel, and the worker holds its own reference
 * while it runs. The warner tests check that a warning is held back while a guarded mutex is owned
 * by the caller and shown once it is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodec.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CBandwidthWarner.h"
#include "foundation/CMutex.h"
#include "tests/audio/audio_test_support.h"

namespace {

// A coding that counts its calls: its steps read 4 bytes and play them as one sample pair.
class CCountingCodec : public CAudioCodec {
public:
    // When given, fDestroyed is incremented by the destructor, so a test can see when the last
    // reference goes, which may happen on the worker thread.
    explicit CCountingCodec(int mode, std::atomic<int>* destroyed = nullptr)
        : CAudioCodec(mode), fDestroyed(destroyed) {}
    ~CCountingCodec() override {
        // Runs the same shutdown as an explicit Close, so a codec destroyed while open still calls
        // CloseSelf.
        Close();
        if (fDestroyed)
            ++*fDestroyed;
    }

    // Atomic because the worker thread increments them while the test thread reads them.
    std::atomic<int> opens{0}, closes{0}, emptySteps{0};

protected:
    int OpenSelf() override { return ++opens, 0; }
    int CloseSelf() override { return ++closes, 0; }
    int EncodeSelf() override { return Step(); }
    int DecodeSelf() override { return Step(); }

private:
    // One step consumes exactly one stereo sample pair, 4 bytes; a negative ReadInput result is
    // counted in emptySteps and returned as -1 without playing anything.
    int Step() {
        int16_t pair[2];
        if (ReadInput(pair, sizeof pair) < 0) {
            ++emptySteps;
            return -1;
        }
        Play(pair, sizeof pair);
        return 0;
    }
    std::atomic<int>* fDestroyed;
};

TEST(AudioCodec, OpenStartsAWorkerAndCloseStopsIt) {
    CCollectingSink sink;
    auto* slot = new CAudioSinkSlot;
    slot->Set(&sink);
    auto* codec = new CCountingCodec(kAudioCodecDecode);
    codec->SetSink(slot);
    // Close on a codec that was never opened reports -1.
    EXPECT_EQ(codec->Close(), -1);
    ASSERT_EQ(codec->Open(), 0);
    EXPECT_TRUE(codec->IsOpen());
    const int16_t pair[2] = {7, -7};
    // Exactly one step's worth of input, so the sink should receive one block and no more.
    ASSERT_EQ(codec->Write(pair, 4), 0);
    ASSERT_TRUE(sink.WaitForBlocks(1));
    // The worker is now waiting for more input; closing ends that wait at once.
    EXPECT_EQ(codec->Close(), 0);
    EXPECT_FALSE(codec->IsOpen());
    // Close returns only after the worker has stopped, so the counters below can be read without
    // racing it.
    EXPECT_FALSE(codec->IsThreadRunning());
    EXPECT_EQ(codec->opens.load(), 1);
    EXPECT_EQ(codec->closes.load(), 1);
    EXPECT_EQ(sink.Blocks().size(), 1u);
    EXPECT_EQ(codec->Write(pair, 4), -1) << "a closed codec refuses input";
    codec->RefDel();
    // Detaches the stack-owned sink before dropping the slot, so the slot no longer refers to it.
    slot->Set(nullptr);
    slot->RefDel();
}

TEST(AudioCodec, ReopeningClosesFirstWithAnEmptyRing) {
    auto* codec = new CCountingCodec(kAudioCodecEncode);
    ASSERT_EQ(codec->Open(), 0);
    const uint8_t partial[2] = {1, 2};
    // Two bytes are half a step, so the worker cannot consume them; the second Open must still
    // succeed with them pending.
    codec->Write(partial, 2);
    ASSERT_EQ(codec->Open(), 0);
    // The counts show that Open on an open codec runs CloseSelf once before running OpenSelf
    // again.
    EXPECT_EQ(codec->opens.load(), 2);
    EXPECT_EQ(codec->closes.load(), 1);
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
}

TEST(AudioCodec, OtherModesOpenWithoutAThread) {
    // With mode 3, Open returns -1 yet leaves the codec marked open and starts no worker; Close
    // still returns 0.
    auto* codec = new CCountingCodec(3);
    EXPECT_EQ(codec->Open(), -1);
    EXPECT_TRUE(codec->IsOpen());
    EXPECT_FALSE(codec->IsThreadRunning());
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
}

TEST(AudioCodec, OutputWithoutASinkIsDropped) {
    // No SetSink here: the played pair has nowhere to go, and Close must still return 0.
    auto* codec = new CCountingCodec(kAudioCodecDecode);
    ASSERT_EQ(codec->Open(), 0);
    const int16_t pair[2] = {1, 1};
    ASSERT_EQ(codec->Write(pair, 4), 0);
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
}

TEST(AudioCodec, WorkerHoldsAReferenceUntilItsLoopEnds) {
    std::atomic<int> destroyed{0};
    auto* codec = new CCountingCodec(kAudioCodecDecode, &destroyed);
    ASSERT_EQ(codec->Open(), 0);
    EXPECT_EQ(codec->GetRefCount(), 2);  // the owner's and the worker's
    ASSERT_EQ(codec->Close(), 0);
    codec->RefDel();  // the worker may still be on its way out: it deletes the codec then
    // Allows up to ten seconds for whichever thread drops the last reference to run the
    // destructor; exactly one destruction is expected.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (destroyed.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(destroyed.load(), 1);
}

struct name_case_t {
    int id;
    const char* name;
};

TEST(AudioCodecIds, NamesBandwidthsAndMappings) {
    // Ids with no entry, here 5, 31 and -1, all fall back to the same unknown text.
    const name_case_t names[] = {
        {0, "64 kb/s 8KHz mu-law encoded PCM ALSO G.711 mu-law"},
        {4, "G.723(5.3 kbps/6.4 kbps)"},
        {5, "Unknown Audio Codec"},
        {8, "G.711 A-law"},
        {18, "G.729(8.0 kbps)"},
        {22, "G.721(6.4 kbps)"},
        {30, "32 kb/s Intel DVI ADPCM"},
        {31, "Unknown Audio Codec"},
        {-1, "Unknown Audio Codec"},
    };
    for (const auto& c : names)
        EXPECT_STREQ(GetKorvanaAudioDescription(c.id), c.name) << c.id;

    struct selection_case_t {
        int selection, bandwidth, announced, txBuffer;
    };
    // Selections 21 and 22 are announced and decoded as 4 but keep their own transmit buffer
    // sizes, 60 and 72 bytes; unknown 5 is announced as 31, with 64000 b/s and no buffer.
    const selection_case_t selections[] = {
        {0, 64000, 0, 1200}, {8, 64000, 8, 1200}, {18, 8000, 18, 80}, {21, 8000, 4, 60},
        {22, 8000, 4, 72},   {31, 64000, 31, 0},  {5, 64000, 31, 0},
    };
    for (const auto& c : selections) {
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(GetCodecbandwidth(c.selection), c.bandwidth);
        EXPECT_EQ(GetAnnouncedCodec(c.selection), c.announced);
        EXPECT_EQ(GetTransmitBufferSize(c.selection), c.txBuffer);
    }
    EXPECT_EQ(GetDecoderCodecId(21), 4);
    EXPECT_EQ(GetDecoderCodecId(22), 4);
    EXPECT_EQ(GetDecoderCodecId(8), 8);
    EXPECT_TRUE(IsDecodableCodec(22));
    EXPECT_FALSE(IsDecodableCodec(5));
    EXPECT_FALSE(IsDecodableCodec(31));
}

// Records each warning and whether any of the given mutexes was owned by the calling thread at the
// moment it was shown.
class CRecordingWarning : public IAudioBandwidthWarning {
public:
    explicit CRecordingWarning(std::initializer_list<const CMutex*> locks) : fLocks(locks) {}
    void ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) override {
        for (const CMutex* lock : fLocks)
            heldWhileShown |= lock->IsOwnedByCaller();
        shown.push_back(warning);
    }
    std::vector<const CMutex*> fLocks;
    bool heldWhileShown = false;
    std::vector<audio_bandwidth_warning_t> shown;
};

TEST(AudioBandwidth, CheckAgainstTheSendLimit) {
    // The check passes when disabled, or when the session rate covers the codec rate: selection 0
    // needs 64000 b/s, that is 64 kb/s, so 32 fails while 64 with selection 8 passes at equality;
    // selection 18 needs 8, so 7 fails.
    EXPECT_TRUE(CheckBandwidth(false, 0, 0));
    EXPECT_FALSE(CheckBandwidth(true, 32, 0));
    EXPECT_TRUE(CheckBandwidth(true, 32, 21));
    EXPECT_TRUE(CheckBandwidth(true, 64, 8));
    EXPECT_FALSE(CheckBandwidth(true, 7, 18));
}

TEST(AudioBandwidth, WarningShownWithFiguresWhenNoLockIsHeld) {
    CMutex sessionLock, codecLock;
    CRecordingWarning ui({&sessionLock, &codecLock});
    CBandwidthWarner warner(ui);
    warner.GuardLock(sessionLock);
    warner.GuardLock(codecLock);
    EXPECT_EQ(warner.WarnBandwidth(false, 0, 0), 0);
    // A passing check returns 1 and shows nothing; the failing one returns 0 and shows one warning
    // carrying the selection and both rates in kb/s.
    EXPECT_EQ(warner.WarnBandwidth(true, 32, 21), 1);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(warner.WarnBandwidth(true, 32, 0), 0);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].codecSelection, 0);
    EXPECT_EQ(ui.shown[0].codecKbps, 64);
    EXPECT_EQ(ui.shown[0].sessionKbps, 32);
}

TEST(AudioBandwidth, NeverShownWhileTheSessionOrCodecLockIsHeld) {
    CMutex sessionLock, codecLock;
    CRecordingWarning ui({&sessionLock, &codecLock});
    CBandwidthWarner warner(ui);
    warner.GuardLock(sessionLock);
    warner.GuardLock(codecLock);
    for (CMutex* held : {&sessionLock, &codecLock}) {
        {
            // With either guarded lock owned, the warning is queued rather than shown, and
            // ShowPending declines until the guard is released.
            CStMutex guard(*held);
            EXPECT_EQ(warner.WarnBandwidth(true, 32, 8), 0);
            EXPECT_TRUE(warner.HasPending());
            EXPECT_FALSE(warner.ShowPending());
        }
        EXPECT_TRUE(warner.ShowPending());
        EXPECT_FALSE(warner.HasPending());
    }
    EXPECT_EQ(ui.shown.size(), 2u);
    // No warning was ever shown while a guarded lock was owned.
    EXPECT_FALSE(ui.heldWhileShown);
}

}  // namespace
