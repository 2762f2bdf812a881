/*
 * Feeds recorded speech to the sending codec on a talker thread, one 240-sample block per 30 ms on
 * an absolute monotonic schedule. Each encoded frame passes a bandwidth check into the transmit
 * buffer, which hands whole datagrams to the session. Start builds the codec, sink slot and buffer
 * before the thread exists, and Stop joins the thread before tearing them down, so Talk and
 * Transmit never see a half-built sender.
 */
#include "cli/CAudioSender.h"

#include <time.h>

#include <algorithm>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodec.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CBandwidthWarner.h"
#include "audio/codecs/AudioCodecs.h"
#include "foundation/CClock.h"
#include "session/engine/CConnection.h"

namespace {

// clock_nanosleep returns nonzero when a signal interrupts it; since the deadline is absolute,
// retrying loses no time and adds no drift.
void SleepUntil(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

// Carries whole seconds out of tv_nsec, assuming it starts below one second: 0.990 s plus 30 ms
// gives 1 s and 20 ms.
void AddMillis(timespec& time, int ms) {
    time.tv_nsec += long(ms) * 1'000'000L;
    time.tv_sec += time.tv_nsec / 1'000'000'000L;
    time.tv_nsec %= 1'000'000'000L;
}

}  // namespace

CAudioSender::CAudioSender(CConnection& session, int selection, std::vector<int16_t> samples)
    : fSession(session), fSelection(selection), fSamples(std::move(samples)) {
    // 300 ms at 8 samples per millisecond appends 2400 zeros, ten whole blocks.
    fSamples.resize(fSamples.size() + size_t(kTrailingSilenceMs) * 8, 0);
}

CAudioSender::~CAudioSender() {
    Stop();
}

int CAudioSender::Start() {
    fCodec = CRefHolder<CAudioCodec>::Adopt(MakeAudioEncoder(fSelection));
    if (!fCodec)
        return -1;
    fSink = CRefHolder<CAudioSinkSlot>::Adopt(new CAudioSinkSlot);
    fSink->Set(this);
    fCodec->SetSink(fSink.Get());
    fTxBuffer.NewTxBuffer(GetTransmitBufferSize(fSelection));
    if (fCodec->Open() != 0) {
        // Releases the codec, sink and buffer made so far; no thread is running yet.
        Stop();
        return -1;
    }
    fStartMs = NowMillis();
    fTalker = std::thread([this] { Talk(); });
    return 0;
}

void CAudioSender::Stop() {
    fStop = true;
    if (fTalker.joinable())
        fTalker.join();
    if (fCodec)
        fCodec->Close();
    fCodec.Reset();
    if (fSink)
        fSink->Set(nullptr);
    fSink.Reset();
    fTxBuffer.DisposeTxBuffer();
}

void CAudioSender::Talk() {
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    for (size_t at = 0; at + kBlockSamples <= fSamples.size() && !fStop; at += kBlockSamples) {
        // Advancing the previous deadline rather than reading the clock again keeps late wakeups
        // from piling up into a slower pace.
        AddMillis(due, kBlockMs);
        SleepUntil(due);  // a block leaves the microphone once it has been spoken
        fCodec->Write(fSamples.data() + at, kBlockSamples * int(sizeof(int16_t)));
    }
    // Done once the codec has coded and sent every block (a busy machine may lag behind).
    const int frameSamples = fSelection == kAudioCodecG729 ? 80 : kBlockSamples;
    // G.729 codes 80-sample frames, three per block; other selections give one frame per block.
    // Ten blocks with G.729 expect 30 frames.
    const int expected = int(fSamples.size() / kBlockSamples) * (kBlockSamples / frameSamples);
    for (int waited = 0; waited < kDrainMs && fFrames.load() < expected && !fStop; ++waited) {
        AddMillis(due, 1);
        SleepUntil(due);
    }
    fFinished = true;
}

int CAudioSender::Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) {
    // A frame refused by the bandwidth check is not sent but still counted below, so the drain in
    // Talk can finish.
    if (CheckBandwidth(true, int(fSession.RateControl().GetMaxSend()), fSelection)) {
        fTxBuffer.Add(frame, bytes, timestamp, flush,
                      [this](const uint8_t* data, int length, uint32_t stamp) {
                          const int sent = fSession.SendAudio(data, length, fSelection, stamp);
                          if (sent > 0)
                              fDatagrams += sent;
                      });
    }
    ++fFrames;  // after its datagram left
    return 0;
}
