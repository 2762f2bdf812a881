/*
 * Makes a new, unstarted decoder for a wire code. MJPG in either case gets the library decoder,
 * the aliases are renamed first, and a code libavcodec cannot decode gets null.
 */
#include "video/VideoDecoderFactory.h"

#include "video/CVideoCodecAV.h"
#include "video/CVideoCodecQT7.h"
#include "video/CodecCodes.h"

CVideoCodec* CVideoDecoderFactory::CreateDecoder(uint32_t wireCode) {
    if (wireCode == codec::kMJPG || wireCode == codec::kMjpgLower)
        return new CVideoCodecAV(wireCode);
    uint32_t code = wireCode;
    if (wireCode == codec::kVX1K || wireCode == codec::kVx1kLower)
        code = codec::kH263;
    else if (wireCode == codec::kAVC1 || wireCode == codec::kAvc1)
        code = codec::kAvc1;
    if (DecoderIdForCode(code) == AV_CODEC_ID_NONE)
        return nullptr;
    return new CVideoCodecQT7(code);
}
