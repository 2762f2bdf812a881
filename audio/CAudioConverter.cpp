#include "audio/CAudioConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AudioLevels.h"

namespace {

constexpr long kSilenceFrames = 4;

// Maps one frame of `in` (inChannels) to `outChannels`: down to mono by averaging, up from
// mono by copying, otherwise channel by channel (repeating the source's channels).
void MapChannels(const float* in, int inChannels, float* out, int outChannels) {
    if (inChannels == outChannels) {
        std::memcpy(out, in, sizeof(float) * size_t(outChannels));
        return;
    }
    if (outChannels == 1) {
        float sum = 0;
        for (int c = 0; c < inChannels; ++c)
            sum += in[c];
        out[0] = sum / float(inChannels);
        return;
    }
    for (int c = 0; c < outChannels; ++c)
        out[c] = in[c % inChannels];
}

}  // namespace

CAudioConverter::~CAudioConverter() {
    Close();
    CStMutex guard(fConverterLock);
    if (fState)
        src_delete(fState);
    fState = nullptr;
}

int CAudioConverter::SetConvertors(const audio_stream_format_t& source,
                                   const audio_stream_format_t& destination) {
    if (IsOpen())
        return -1;
    if (!source.IsValid() || !destination.IsValid())
        return -1;
    CStMutex guard(fConverterLock);
    fSource = source;
    fDestination = destination;
    return MakeState();
}

// A fresh converter rather than src_reset: a reset keeps the pointer to the last input
// block, which may no longer exist.
int CAudioConverter::MakeState() {
    if (fState)
        src_delete(fState);
    int error = 0;
    fState = src_callback_new(&CAudioConverter::InputCallback, SRC_SINC_BEST_QUALITY,
                              fDestination.channels, &error, this);
    if (!fState)
        return error ? error : -1;
    return 0;
}

int CAudioConverter::Open(bool blocking) {
    Close();
    {
        CStMutex guard(fConverterLock);
        if (!fState || MakeState() != 0)
            return -1;
        fInputEnded = false;
    }
    const int ringBytes = int(fSource.sampleRate * 0.5) * fSource.BytesPerFrame();
    if (fSourceRing.Open(ringBytes, blocking) != 0)
        return -1;
    fOpen = true;
    return 0;
}

void CAudioConverter::Close() {
    if (!fOpen.exchange(false))
        return;
    fSourceRing.Close();  // releases a Read waiting for input before we take its lock
    CStMutex guard(fConverterLock);
    // The converter is kept (SetConvertors made it); Open resets it for the next use.
    {
        CStMutex scratch(fScratchLock);
        std::vector<uint8_t>().swap(fScratch);
        std::vector<float>().swap(fScratchFloat);
    }
}

void CAudioConverter::Prime() {}

int CAudioConverter::GetUnreadFrames() const {
    return fSourceRing.GetAvailable() / std::max(1, fSource.BytesPerFrame());
}

bool CAudioConverter::IsOpen() const {
    return fOpen;
}

int CAudioConverter::Write(const void* data, int bytes) {
    if (!IsOpen())
        return -1;
    return fSourceRing.Write(data, bytes);
}

void CAudioConverter::DiscardInput() {
    CStMutex guard(fConverterLock);
    fSourceRing.Discard();
}

int CAudioConverter::Read(void* data, int bytes) {
    CStMutex guard(fConverterLock);
    if (!fOpen || !fState)
        return -1;
    const int channels = fDestination.channels;
    long frames = bytes / fDestination.BytesPerFrame();
    const double ratio = fDestination.sampleRate / fSource.sampleRate;
    if (!fSourceRing.IsBlocking()) {
        // Never ask for more than the waiting input covers: running dry would flush.
        const long available = fSourceRing.GetAvailable() / fSource.BytesPerFrame();
        frames = std::min(frames, long(double(available) * ratio));
    }
    if (frames <= 0)
        return 0;
    fInputFrames = std::max(1L, long(std::ceil(double(frames) / ratio)));
    fSourceClosed = false;
    if (fOutput.size() < size_t(frames * channels))
        fOutput.resize(size_t(frames * channels));
    const long produced = src_callback_read(fState, ratio, frames, fOutput.data());
    if (fInputEnded) {
        // Running dry flushed the converter, which then refuses new input.
        MakeState();
        fInputEnded = false;
    }
    if (fSourceClosed)
        return -1;
    if (produced < 0 || (produced == 0 && src_error(fState) != 0))
        return -1;
    const long samples = produced * channels;
    if (fDestination.sample == audio_sample_t::kInt16)
        FloatToInt16(fOutput.data(), static_cast<int16_t*>(data), int(samples));
    else
        std::memcpy(data, fOutput.data(), size_t(samples) * sizeof(float));
    return int(produced * fDestination.BytesPerFrame());
}

long CAudioConverter::InputCallback(void* self, float** data) {
    return static_cast<CAudioConverter*>(self)->SupplyInput(data);
}

long CAudioConverter::SupplyInput(float** data) {
    CStMutex guard(fScratchLock);
    const int sourceFrameBytes = fSource.BytesPerFrame();
    const size_t wanted = size_t(fInputFrames) * size_t(sourceFrameBytes);
    if (fScratch.size() < std::max(wanted, size_t(kSilenceFrames * sourceFrameBytes)))
        fScratch.resize(std::max(wanted, size_t(kSilenceFrames * sourceFrameBytes)));
    const int got = fSourceRing.Read(fScratch.data(), int(wanted));
    if (got < 0)
        fSourceClosed = true;
    long frames = got > 0 ? got / sourceFrameBytes : 0;
    if (frames == 0 && got == 0 && !fSourceRing.IsBlocking()) {
        // Returning nothing would end the stream and flush the converter. A non-blocking
        // reader asks only for what the input covers, so this happens while the filter is
        // still filling: a little silence keeps the stream going.
        frames = kSilenceFrames;
        std::memset(fScratch.data(), 0, size_t(frames) * size_t(sourceFrameBytes));
    }
    if (frames == 0) {
        fInputEnded = true;
        return 0;
    }
    const int inChannels = fSource.channels;
    const int outChannels = fDestination.channels;
    if (fScratchFloat.size() < size_t(frames * outChannels))
        fScratchFloat.resize(size_t(frames * outChannels));
    float frame[64];
    for (long f = 0; f < frames; ++f) {
        const uint8_t* raw = fScratch.data() + size_t(f) * size_t(sourceFrameBytes);
        const int channels = std::min(inChannels, 64);
        if (fSource.sample == audio_sample_t::kFloat32) {
            std::memcpy(frame, raw, sizeof(float) * size_t(channels));
        } else {
            int16_t pcm[64];
            std::memcpy(pcm, raw, sizeof(int16_t) * size_t(channels));
            Int16ToFloat(pcm, frame, channels);
        }
        MapChannels(frame, channels, fScratchFloat.data() + f * outChannels, outChannels);
    }
    *data = fScratchFloat.data();
    return frames;
}
