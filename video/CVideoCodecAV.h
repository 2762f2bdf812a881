#pragma once

#include "foundation/CMutex.h"
#include "video/CVideoCodec.h"

struct avcodec_state;

// The library decoder: Motion JPEG through libavcodec, converted with the table-driven
// 4:2:2 conversion straight into the picture.
class CVideoCodecAV : public CVideoCodec {
public:
    explicit CVideoCodecAV(uint32_t code) : CVideoCodec(code) {}
    ~CVideoCodecAV() override;

    int Decompress(const uint8_t* data, size_t length) override;

protected:
    int16_t BeginSelf() override;

private:
    void ReleaseState();

    CMutex fLock;
    avcodec_state* fState = nullptr;
};
