/*
 * Lifecycle shared by all codings. Open creates the input ring and the coding's state, then starts
 * a detached worker that owns a reference to the codec. The worker calls EncodeSelf or DecodeSelf
 * with fLock released. Close sets fStop and closes the ring, which frees a step blocked in
 * ReadInput; it then waits on fCond until the worker clears fThreadRunning before calling
 * CloseSelf. Output goes through fSinkLock, a separate lock, so delivering output never waits on
 * fLock.
 */
#include "audio/CAudioCodec.h"

#include "audio/CAudioSinkSlot.h"

CAudioCodec::CAudioCodec(int mode) : fMode(mode) {}

CAudioCodec::~CAudioCodec() {
    // Codings close in their own destructors; this only covers a codec whose coding has no
    // state of its own, and never runs while the worker holds its reference.
    CStMutex guard(fLock);
    if (fOpen) {
        fStop = true;
        fInput.Close();
        fOpen = false;
    }
    SetSink(nullptr);
}

void CAudioCodec::SetSink(CAudioSinkSlot* sink) {
    CStMutex guard(fSinkLock);
    fSink = CRefHolder<CAudioSinkSlot>::Share(sink);
}

bool CAudioCodec::IsOpen() const {
    CStMutex guard(fLock);
    return fOpen;
}

bool CAudioCodec::IsThreadRunning() const {
    CStMutex guard(fLock);
    return fThreadRunning;
}

int CAudioCodec::Open() {
    CStMutex guard(fLock);
    if (fOpen)
        Close();
    fStop = false;
    fInput.Open(kInputRingBytes, true);
    OpenSelf();
    fOpen = true;
    if (fMode == kAudioCodecDecode)
        return StartDecoder();
    if (fMode == kAudioCodecEncode)
        return StartEncoder();
    // fOpen stays true here, so a later Close still tears the ring and state down.
    return -1;
}

int CAudioCodec::Close() {
    CStMutex guard(fLock);
    if (!fOpen)
        return -1;
    fStop = true;
    fInput.Close();  // a step blocked in its read returns -1 and produces nothing
    // The worker must take fLock to clear fThreadRunning and signal, so the wait gives the lock up
    // while it sleeps.
    while (fThreadRunning)
        fLock.Wait(fCond, 0);
    fOpen = false;
    CloseSelf();
    return 0;
}

int CAudioCodec::Write(const void* data, int bytes) {
    return fInput.Write(data, bytes) < 0 ? -1 : 0;
}

int CAudioCodec::ReadInput(void* data, int bytes) {
    return fInput.Read(data, bytes);
}

void CAudioCodec::Play(const int16_t* samples, int bytes) {
    CStMutex guard(fSinkLock);
    if (fSink)
        fSink->Play(samples, bytes);
}

void CAudioCodec::Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) {
    CStMutex guard(fSinkLock);
    if (fSink)
        fSink->Transmit(frame, bytes, timestamp, flush);
}

uint32_t CAudioCodec::AdvanceTimestamp(uint32_t step) {
    // fetch_add returns the old value, so adding step gives the new clock: from 0, a step of 240
    // returns 240.
    return fTimestamp.fetch_add(step) + step;
}

int CAudioCodec::StartEncoder() {
    return StartWorker(&CAudioCodec::EncoderEntry);
}

int CAudioCodec::StartDecoder() {
    return StartWorker(&CAudioCodec::DecoderEntry);
}

int CAudioCodec::StartWorker(void* (*entry)(void*)) {
    // Set before the thread starts, so a Close right after Open waits for it.
    fThreadRunning = true;
    // The reference keeps the codec alive while the thread runs; if creation fails, this holder
    // drops it on return.
    auto worker = CRefHolder<CAudioCodec>::Share(this);
    pthread_t thread;
    if (pthread_create_detached(&thread, entry, worker.Get()) != 0) {
        fThreadRunning = false;
        return -1;
    }
    (void)worker.Release();  // the entry adopts it
    return 0;
}

void* CAudioCodec::EncoderEntry(void* codec) {
    // Adopts the reference StartWorker released and drops it only after the loop has ended.
    const auto self = CRefHolder<CAudioCodec>::Adopt(static_cast<CAudioCodec*>(codec));
    self->RunEncoder();
    return nullptr;
}

void* CAudioCodec::DecoderEntry(void* codec) {
    const auto self = CRefHolder<CAudioCodec>::Adopt(static_cast<CAudioCodec*>(codec));
    self->RunDecoder();
    return nullptr;
}

void CAudioCodec::RunEncoder() {
    fLock.Lock();
    fThreadRunning = true;
    // The flags are checked under fLock, but the step runs unlocked so Close can take the lock and
    // stop the loop.
    while (fOpen && !fStop) {
        fLock.Unlock();
        EncodeSelf();
        fLock.Lock();
    }
    // The flag is cleared and signalled under the lock, so Close cannot miss the wakeup.
    fThreadRunning = false;
    fCond.Signal();
    fLock.Unlock();
}

void CAudioCodec::RunDecoder() {
    fLock.Lock();
    fThreadRunning = true;
    while (fOpen && !fStop) {
        fLock.Unlock();
        DecodeSelf();
        fLock.Lock();
    }
    fThreadRunning = false;
    fCond.Signal();
    fLock.Unlock();
}
