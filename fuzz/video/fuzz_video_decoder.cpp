// One or two frames into a participant's decoder. The first byte picks the codec and the
// picture size; the rest is split at its middle byte into two frames.
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/VideoDecoderFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    if (size < 2)
        return 0;
    static constexpr uint32_t kCodes[] = {codec::kMJPG, codec::kVX1K, codec::kAvc1, FourCC("jpeg")};
    static constexpr int kSizes[][2] = {{120, 160}, {144, 176}, {31, 17}, {480, 640}};
    const uint8_t selector = data[0];
    const uint32_t code = kCodes[selector & 3];
    const int height = kSizes[(selector >> 2) & 3][0];
    const int width = kSizes[(selector >> 2) & 3][1];
    const bool split = selector & 0x10;

    CVideoDecoderFactory factory;
    CVideoCodec* decoder = factory.CreateDecoder(code);
    if (!decoder)
        return 0;
    if (decoder->Begin(height, width) == 0) {
        const uint8_t* frame = data + 1;
        const size_t length = size - 1;
        if (split) {
            const size_t half = length / 2;
            if (decoder->Decompress(frame, half) == 0)
                decoder->Decompress(frame + half, length - half);
        } else {
            decoder->Decompress(frame, length);
        }
    }
    decoder->RefDel();
    return 0;
}
