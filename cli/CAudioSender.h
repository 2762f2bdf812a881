#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "audio/CAudioTxBuffer.h"
#include "audio/IAudioCodecSink.h"
#include "foundation/CRefHolder.h"

class CAudioCodec;
class CAudioSinkSlot;
class CConnection;

// Talks into a session from recorded speech: 8 kHz mono samples go to the sending codec in
// 30 ms blocks at the pace a microphone delivers them, and the encoded frames are gathered
// into datagrams as the codec selection fixes. Sending runs on its own threads; the owner
// stops it before the session closes.
class CAudioSender : private IAudioCodecSink {
public:
    static constexpr int kBlockSamples = 240;
    static constexpr int kBlockMs = 30;
    static constexpr int kTrailingSilenceMs = 300;  // lets the last partial datagram complete
    static constexpr int kDrainMs = 3000;           // longest wait for the codec at the end

    CAudioSender(CConnection& session, int selection, std::vector<int16_t> samples);
    ~CAudioSender() override;
    CAudioSender(const CAudioSender&) = delete;
    CAudioSender& operator=(const CAudioSender&) = delete;

    // Opens the sending codec and starts talking: 0, or -1 when the codec cannot be opened.
    int Start();
    // Stops talking and closes the codec; what was not sent is lost.
    void Stop();

    bool IsFinished() const { return fFinished.load(); }
    int GetDatagrams() const { return fDatagrams.load(); }
    int GetFrames() const { return fFrames.load(); }
    int GetSelection() const { return fSelection; }
    int64_t GetStartMs() const { return fStartMs; }

private:
    void Play(const int16_t*, int) override {}
    int Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) override;
    void Talk();

    CConnection& fSession;
    const int fSelection;
    std::vector<int16_t> fSamples;
    CRefHolder<CAudioCodec> fCodec;
    CRefHolder<CAudioSinkSlot> fSink;
    CAudioTxBuffer fTxBuffer;
    std::thread fTalker;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fFinished{false};
    std::atomic<int> fDatagrams{0};
    std::atomic<int> fFrames{0};
    int64_t fStartMs = 0;
};
