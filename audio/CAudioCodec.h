#pragma once

#include <atomic>
#include <cstdint>

#include "audio/CRingBuffer.h"
#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CRefHolder.h"
#include "foundation/CReference.h"

class CAudioSinkSlot;

// Modes of a codec object, fixed at construction.
enum : int {
    kAudioCodecDecode = 1,
    kAudioCodecEncode = 2,
};

// Base of every audio coding. A codec owns an input ring buffer and, while open, one worker
// thread that repeatedly takes a fixed amount out of it and codes it:
//   encoding: 16-bit mono host-order samples at 8 kHz in, encoded frames out through Transmit;
//   decoding: received payload bytes in, 16-bit stereo (the sample on both channels) out
//   through Play.
//
// A coding supplies OpenSelf/CloseSelf (its own state, made on every Open and freed on every
// Close) and EncodeSelf/DecodeSelf (one step: read its input with ReadInput, which blocks
// until enough bytes are there and returns -1 once Close began; then emit). Its destructor
// must call Close() first, because the base destructor can no longer reach CloseSelf.
//
// Objects live on the heap and are shared by reference count; the worker thread holds a
// reference until its loop has ended.
class CAudioCodec : public CReference {
public:
    static constexpr int kInputRingBytes = 8000;

    explicit CAudioCodec(int mode);
    ~CAudioCodec() override;

    // Opens (closing first when open) and starts the worker thread: 0, or -1 for a mode
    // without a thread or when no thread could be started.
    virtual int Open();
    // Stops the worker thread and frees the coding's state: 0, or -1 when not open.
    virtual int Close();
    // Hands input to the worker: 0, or -1 when the codec is closed.
    virtual int Write(const void* data, int bytes);

    // Where Play and Transmit deliver; none drops the output. Takes a reference.
    void SetSink(CAudioSinkSlot* sink);

    int GetMode() const { return fMode; }
    bool IsOpen() const;
    bool IsThreadRunning() const;
    uint32_t GetTimestamp() const { return fTimestamp; }

protected:
    virtual int OpenSelf() = 0;
    virtual int CloseSelf() = 0;
    virtual int EncodeSelf() = 0;
    virtual int DecodeSelf() = 0;

    // Blocks until `bytes` are there: `bytes`, or -1 once the codec is closing.
    int ReadInput(void* data, int bytes);
    // Decoded stereo samples to the speaker path; encoded frames to the transmit path.
    void Play(const int16_t* samples, int bytes);
    void Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush);
    // Advances the encoder's running sample clock (wraps at 2^32) and returns the new value.
    uint32_t AdvanceTimestamp(uint32_t step);

private:
    int StartEncoder();
    int StartDecoder();
    int StartWorker(void* (*entry)(void*));
    void RunEncoder();
    void RunDecoder();
    static void* EncoderEntry(void* codec);
    static void* DecoderEntry(void* codec);

    const int fMode;
    CRingBuffer fInput;
    mutable CMutex fLock;
    CCond fCond;
    CMutex fSinkLock;
    CRefHolder<CAudioSinkSlot> fSink;
    std::atomic<uint32_t> fTimestamp{0};  // only the worker thread advances it
    bool fOpen = false;
    bool fStop = false;
    bool fThreadRunning = false;
};
