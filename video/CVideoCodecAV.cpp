/*
 * Wraps one decoder state from the glue behind a mutex, so opening, decoding and closing never
 * overlap. A failed decode closes the state, and every later frame fails until Begin runs again.
 */
#include "video/CVideoCodecAV.h"

#include "video/AvDecodeGlue.h"

CVideoCodecAV::~CVideoCodecAV() {
    ReleaseState();
}

void CVideoCodecAV::ReleaseState() {
    CStMutex lock(fLock);
    avcodec_codec_close(fState);
    fState = nullptr;
}

int16_t CVideoCodecAV::BeginSelf() {
    CStMutex lock(fLock);
    // Any earlier state is closed first, so calling Begin again replaces it.
    avcodec_codec_close(fState);
    // A code other than Motion JPEG opens nothing: no fallback to another decoder.
    fState = avcodec_open_decode(GetCode(), Width(), Height(), GetBaseAddress(), GetRowBytes());
    return fState ? 0 : -1;
}

int CVideoCodecAV::Decompress(const uint8_t* data, size_t length) {
    CStMutex lock(fLock);
    if (!data || !fState)
        return -1;
    const int result = avcodec_decode(fState, data, length);
    if (result != 0) {
        avcodec_codec_close(fState);
        fState = nullptr;
    }
    return result;
}
