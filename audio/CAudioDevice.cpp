/*
 * Wraps one backend sound stream around a converter. Open picks the named device or the default
 * one and sets the converter between the device format and the codec format. It then starts the
 * stream with this object as its callback target. The stream's thread calls InputProc or
 * OutputProc, which scale, meter and squelch samples and pass them through the converter. Read and
 * Write reach the converter only while the open flag, guarded by fLock, is set, and Close clears
 * that flag before stopping the stream.
 */
#include "audio/CAudioDevice.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioLevels.h"

CAudioDevice::CAudioDevice(IAudioBackend& backend, audio_direction_t direction,
                           const unsigned char* name)
    : fBackend(backend), fDirection(direction) {
    // A zero length byte is treated like a null name: fHasName stays false and Open uses the
    // default device.
    if (name && name[0] > 0) {
        fName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        fHasName = true;
    }
}

CAudioDevice::~CAudioDevice() {
    Close();
}

bool CAudioDevice::TestOpen() const {
    CStMutex guard(fLock);
    return fOpen;
}

int CAudioDevice::Open(bool blocking) {
    Close();
    const bool input = fDirection == kAudioInput;
    int device = -1;
    // A name that is not found falls back to the default device instead of failing.
    if (!fHasName || FindDeviceByName(fBackend, fName, input, &device) != 0)
        device = fBackend.GetDefaultDevice(input);
    if (device < 0)
        return kAudioErrNoDevice;

    audio_stream_format_t format;
    if (const int error = fBackend.GetStreamFormat(device, input, &format))
        return error;
    format.latency = fLatency;
    // Input converts from the device format to the codec's input format; output converts from the
    // codec's output format to the device format.
    const audio_stream_format_t source = input ? format : CodecOutputFormat();
    const audio_stream_format_t destination = input ? CodecInputFormat() : format;
    if (const int error = fConverter.SetConvertors(source, destination))
        return error;
    fConverter.Open(blocking);
    if (!input)
        fConverter.Prime();

    fDeviceId = device;
    fDeviceFormat = format;
    fFramesProcessed = 0;
    fCallbacks = 0;
    fBlocking = blocking;
    fEnabled = true;
    {
        CStMutex guard(fLock);
        // Set before the stream starts, so Read and Write accept calls from the first callback on.
        fOpen = true;
    }
    std::unique_ptr<IAudioStream> stream;
    if (const int error = fBackend.StartStream(device, input, format, this, &stream)) {
        // Stays closed: reads and writes fail instead of waiting for a stream that never runs.
        {
            CStMutex guard(fLock);
            fOpen = false;
        }
        fConverter.Close();
        return error;
    }
    fStream = std::move(stream);
    return 0;
}

int CAudioDevice::Close() {
    {
        CStMutex guard(fLock);
        if (!fOpen)
            return -1;
        fOpen = false;
    }
    fConverter.Close();  // a reader waiting for captured data returns
    int error = 0;
    if (fStream)
        error = fStream->Stop();
    fStream.reset();
    return error;
}

int CAudioDevice::DefaultDeviceChanged() {
    Close();
    return Open(fBlocking);
}

int CAudioDevice::Read(void* data, int bytes) {
    if (!TestOpen())
        return -1;
    return fConverter.Read(data, bytes);
}

int CAudioDevice::Write(const void* data, int bytes) {
    if (!TestOpen())
        return -1;
    return fConverter.Write(data, bytes);
}

uint64_t CAudioDevice::GetReadPosition() const {
    // Unread first: a callback in between then makes the position late, never early.
    const uint64_t unread = uint64_t(std::max(0, fConverter.GetUnreadFrames()));
    const uint64_t captured = fFramesProcessed;
    // Example: 1000 frames captured with 300 still unread gives 700; more unread than captured
    // clamps the result to 0.
    return captured > unread ? captured - unread : 0;
}

void CAudioDevice::SetGain(int level) {
    fGain = GainForLevel(level);
}

void CAudioDevice::SetSquelch(int level) {
    fSquelch = SquelchForLevel(level);
}

int CAudioDevice::GetAudioDeviceList(IAudioBackend& backend, std::vector<std::string>& list,
                                     bool input) {
    return ::GetAudioDeviceList(backend, list, input);
}

void CAudioDevice::InputProc(const float* samples, int frames, int channels) {
    ++fCallbacks;
    // Cleared first, so a disabled device or an empty callback reports a level of 0.
    fPower = 0;
    if (!fEnabled || !samples || frames <= 0 || channels <= 0)
        return;
    const int count = frames * channels;
    // The scratch buffer only grows, so it reallocates on the callback thread only when a larger
    // block arrives.
    if (fScratch.size() < size_t(count))
        fScratch.resize(size_t(count));
    float* work = fScratch.data();
    std::memcpy(work, samples, sizeof(float) * size_t(count));
    scale(work, count, fGain);
    float power = rms(work, count);
    // Since the rms is never negative, a threshold of 0 only mutes exact silence; muted blocks
    // report power 0.
    if (power <= fSquelch) {
        squelch(work, count);
        power = 0;
    }
    fPower = power;
    fFramesProcessed += uint64_t(frames);
    fConverter.Write(work, int(sizeof(float)) * count);
}

int CAudioDevice::OutputProc(float* samples, int frames, int channels) {
    ++fCallbacks;
    fPower = 0;
    if (!samples || frames <= 0 || channels <= 0)
        return 0;
    const int got = fConverter.Read(samples, frames * channels * int(sizeof(float)));
    // Bytes are turned into whole frames, for example 3840 bytes of float stereo is 3840 / 4 / 2 =
    // 480 frames.
    const int played = got > 0 ? got / int(sizeof(float)) / channels : 0;
    const int count = played * channels;
    if (played > 0) {
        scale(samples, count, fGain);
        fPower = rms(samples, count);
        fFramesProcessed += uint64_t(played);
    }
    if (fPlayed) {
        // The rest of the buffer is silence; the observer sees it as the device plays it.
        std::fill(samples + count, samples + size_t(frames) * size_t(channels), 0.0f);
        fPlayed(samples, frames, channels, fDeviceFormat.sampleRate);
    }
    return std::max(played, 0);
}
