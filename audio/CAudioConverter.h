#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/AudioStreamFormat.h"
#include "audio/CRingBuffer.h"
#include "foundation/CMutex.h"

struct SRC_STATE_tag;

// Converts between a device's format and a codec's, sample rate and channel count included.
// Data in the source format is written into a ring buffer of half a second; Read pulls it
// through the sample-rate converter (libsamplerate's callback API), waiting for input when
// opened blocking. Float results are saturated when they become 16-bit.
class CAudioConverter {
public:
    CAudioConverter() = default;
    ~CAudioConverter();
    CAudioConverter(const CAudioConverter&) = delete;
    CAudioConverter& operator=(const CAudioConverter&) = delete;

    // 0, a libsamplerate error (positive), or -1 when open or a format is unusable.
    int SetConvertors(const audio_stream_format_t& source,
                      const audio_stream_format_t& destination);
    // Opens the source ring buffer (half a second of source data); 0, or -1 without converter.
    int Open(bool blocking);
    void Close();
    // Asks for no added start-up latency. The sinc converter has no priming choice (its
    // filter delay is fixed and Open starts it afresh), so there is nothing to do.
    void Prime();

    // Source-format bytes in: the ring buffer's result, or -1 when not open.
    int Write(const void* data, int bytes);
    // Destination-format bytes out (whole frames): bytes produced, or -1 when not open, on a
    // conversion error, or when closing ended the wait for input.
    int Read(void* data, int bytes);

    // Drops the source data not read yet: a reader that paused starts from what comes now.
    void DiscardInput();

    bool IsOpen() const;
    // Source frames written and not read yet.
    int GetUnreadFrames() const;
    const audio_stream_format_t& GetSource() const { return fSource; }
    const audio_stream_format_t& GetDestination() const { return fDestination; }

private:
    static long InputCallback(void* self, float** data);
    long SupplyInput(float** data);
    int MakeState();

    audio_stream_format_t fSource;
    audio_stream_format_t fDestination;
    CRingBuffer fSourceRing;
    SRC_STATE_tag* fState = nullptr;
    std::atomic<bool> fOpen{false};  // read without the converter lock, which a Read holds

    mutable CMutex fConverterLock;  // held across one conversion, including its input wait
    CMutex fScratchLock;
    std::vector<uint8_t> fScratch;     // raw source bytes of one input callback
    std::vector<float> fScratchFloat;  // the same, as float in the destination's channels
    std::vector<float> fOutput;        // converter output before the destination format
    long fInputFrames = 1;             // source frames one callback reads
    bool fInputEnded = false;          // the converter saw no input and flushed
    bool fSourceClosed = false;        // the ring buffer closed during a Read
};
