#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "video/CAvDecoder.h"
#include "video/CVideoCodec.h"

struct SwsContext;

// The general decoder: H.263 ('h263'), H.264 ('avc1', with its 'avcC' parameter block) and any
// other codec code libavcodec can decode. Every picture is scaled to the picture's bounds.
class CVideoCodecQT7 : public CVideoCodec {
public:
    explicit CVideoCodecQT7(uint32_t code) : CVideoCodec(code) {}
    ~CVideoCodecQT7() override;

    int Decompress(const uint8_t* data, size_t length) override;

    uint32_t GetFramesSubmitted() const { return fFramesSubmitted; }
    uint32_t GetParameterBlocks() const { return fParameterBlocks; }

protected:
    int16_t BeginSelf() override;

private:
    int SetUpSession(const uint8_t*& data, size_t& length);
    int DrawPicture(const AVFrame& frame);

    AVCodecID fDecompressor = AV_CODEC_ID_NONE;
    CAvDecoder fSession;
    SwsContext* fScaler = nullptr;
    uint32_t fFramesSubmitted = 0;
    uint32_t fParameterBlocks = 0;
};

// The libavcodec decoder for a codec code, or AV_CODEC_ID_NONE when it has none.
AVCodecID DecoderIdForCode(uint32_t code);
