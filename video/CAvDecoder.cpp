/*
 * Wraps one libavcodec decoding context and the size checks shared by the video code. Open builds
 * the context with one slice thread, a pixel cap and CappedGetBuffer as its allocator, so each
 * picture buffer is checked against the size bounds and the memory cap before it is allocated.
 * Decode copies each frame into a padded packet, sends it, and passes every picture received to
 * the caller's callback. Close, which Open and the destructor also run, frees the context, packet
 * and frame.
 */
#include "video/CAvDecoder.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "video/VideoLimits.h"

bool check_vid_size(int width, int height) {
    if (width < 1 || width > 4096 || height < 1 || height > 2048) {
        std::printf("Bad vid size in stream (%d x %d)\n", width, height);
        std::fflush(stdout);
        return false;
    }
    return true;
}

AVPixelFormat NormalisePixelFormat(AVPixelFormat format, bool& fullRange) {
    // Set first so each yuvj case only has to return; the default case clears it and passes the
    // format through.
    fullRange = true;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        default:
            fullRange = false;
            return format;
    }
}

void do_register() {
    // FFmpeg registers its codecs itself; nothing to do.
}

namespace {

// Every picture buffer a decoder asks for passes the size bounds and the memory cap per
// plane before the default allocator runs.
int CappedGetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    if (!check_vid_size(frame->width, frame->height))
        return AVERROR(EINVAL);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!desc)
        return AVERROR(EINVAL);
    // Each plane's line size times its rows must stay under the cap. For YUV420P at 1920x1080 that
    // is 1920 × 1080 for plane 0 and 960 × 540 for planes 1 and 2. The loop ends at the first
    // plane without a positive line size.
    for (int plane = 0; plane < 4; ++plane) {
        const int lineSize =
            av_image_get_linesize(AVPixelFormat(frame->format), frame->width, plane);
        if (lineSize <= 0)
            break;
        // Planes 1 and 2 are subsampled chroma only in non-RGB formats; planar RGB planes keep
        // full height.
        const bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int64_t rows =
            chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        if (int64_t(lineSize) * rows > int64_t(kVideoMemoryCap))
            return AVERROR(ENOMEM);
    }
    return avcodec_default_get_buffer2(context, frame, flags);
}

}  // namespace

CAvDecoder::~CAvDecoder() {
    Close();
}

void CAvDecoder::Close() {
    avcodec_free_context(&fContext);
    av_packet_free(&fPacket);
    av_frame_free(&fFrame);
}

bool CAvDecoder::Open(AVCodecID id, int width, int height, const std::vector<uint8_t>& extradata) {
    Close();
    do_register();
    const AVCodec* decoder = avcodec_find_decoder(id);
    if (!decoder)
        return false;
    fContext = avcodec_alloc_context3(decoder);
    fPacket = av_packet_alloc();
    fFrame = av_frame_alloc();
    if (!fContext || !fPacket || !fFrame) {
        Close();
        return false;
    }
    // The picture size comes from the stream. A preset size is not passed on: libavcodec's
    // Motion JPEG decoder takes a stream half the preset height for interlaced fields.
    fContext->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
    fContext->thread_count = 1;
    fContext->thread_type = FF_THREAD_SLICE;
    fContext->max_pixels = kVideoMemoryCap;
    fContext->get_buffer2 = CappedGetBuffer;
    if (!extradata.empty()) {
        // libavcodec expects AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes after the extradata.
        // avcodec_free_context in Close frees this buffer along with the context.
        fContext->extradata =
            static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!fContext->extradata) {
            Close();
            return false;
        }
        std::memcpy(fContext->extradata, extradata.data(), extradata.size());
        fContext->extradata_size = int(extradata.size());
    }
    if (avcodec_open2(fContext, decoder, nullptr) < 0) {
        Close();
        return false;
    }
    return true;
}

int CAvDecoder::Decode(const uint8_t* data, size_t length,
                       const std::function<int(const AVFrame&)>& onPicture) {
    if (!fContext || !data || length == 0 || length > kVideoMemoryCap)
        return -1;
    // libavcodec reads past the end of a packet: give it a padded copy.
    if (av_new_packet(fPacket, int(length)) < 0)
        return -1;
    std::memcpy(fPacket->data, data, length);
    int status = avcodec_send_packet(fContext, fPacket);
    // Unreferenced whatever the status, so the packet is empty for the next call.
    av_packet_unref(fPacket);
    if (status < 0)
        return -1;
    int result = 0;
    // Drains every picture this packet produced; EAGAIN means more input is needed. A callback
    // failure sets the result to -1, but the loop keeps draining so no picture stays queued.
    while (true) {
        status = avcodec_receive_frame(fContext, fFrame);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            break;
        if (status < 0)
            return -1;
        if (onPicture(*fFrame) != 0)
            result = -1;
        av_frame_unref(fFrame);
    }
    return result;
}
