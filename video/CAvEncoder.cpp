/*
 * Encodes ARGB pictures with a libavcodec encoder chosen by name. Open builds the context from
 * AvEncoderSettings, opens it, and allocates one reusable frame at the coded size. Encode scales
 * each picture into that frame through a cached swscale context, sends it, and collects every
 * packet that comes out. GetExtradata returns the global header the encoder filled in. Close,
 * which Open and the destructor also run, frees everything.
 */
#include "video/CAvEncoder.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "video/CGWorld.h"

CAvEncoder::~CAvEncoder() {
    Close();
}

void CAvEncoder::Close() {
    avcodec_free_context(&fContext);
    av_frame_free(&fFrame);
    av_packet_free(&fPacket);
    sws_freeContext(fScaler);
    fScaler = nullptr;
}

bool CAvEncoder::Open(const AvEncoderSettings& settings) {
    Close();
    const AVCodec* encoder = avcodec_find_encoder_by_name(settings.encoderName.c_str());
    if (!encoder || settings.width <= 0 || settings.height <= 0)
        return false;
    fContext = avcodec_alloc_context3(encoder);
    fFrame = av_frame_alloc();
    fPacket = av_packet_alloc();
    if (!fContext || !fFrame || !fPacket) {
        Close();
        return false;
    }
    fContext->width = settings.width;
    fContext->height = settings.height;
    fContext->pix_fmt = settings.pixelFormat;
    fContext->color_range = settings.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // Timestamps count 90 kHz ticks and the frame rate is 29.97. With no B-frames, packets come
    // out in picture order.
    fContext->time_base = AVRational{1, 90000};
    fContext->framerate = AVRational{30000, 1001};
    fContext->max_b_frames = 0;
    fContext->thread_count = 1;
    if (settings.gopSize > 0)
        fContext->gop_size = settings.gopSize;
    fQscale = settings.qscale;
    if (fQscale > 0) {
        fContext->flags |= AV_CODEC_FLAG_QSCALE;
        // With qscale 5 the global quality is FF_QP2LAMBDA × 5 = 590; Encode also copies it onto
        // each frame.
        fContext->global_quality = FF_QP2LAMBDA * fQscale;
    }
    if (settings.globalHeader)
        fContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : settings.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    // avcodec_open2 removes the options it used and leaves the others in the dictionary, which is
    // freed either way.
    const int status = avcodec_open2(fContext, encoder, &options);
    av_dict_free(&options);
    if (status < 0) {
        Close();
        return false;
    }
    fFrame->format = settings.pixelFormat;
    fFrame->width = settings.width;
    fFrame->height = settings.height;
    fFrame->color_range = fContext->color_range;
    if (av_frame_get_buffer(fFrame, 0) < 0) {
        Close();
        return false;
    }
    return true;
}

int CAvEncoder::Encode(const CGWorld& image, int64_t pts, int64_t duration,
                       std::vector<AvPacket>& out) {
    if (!fContext || !image.Initialised())
        return -1;
    // The encoder may still hold a reference to the previous picture's buffers; this gives the
    // frame buffers of its own before they are overwritten.
    if (av_frame_make_writable(fFrame) < 0)
        return -1;
    // Rebuilt only when the source size changes; RGB32 is libswscale's ARGB word in native byte
    // order.
    fScaler = sws_getCachedContext(fScaler, image.Width(), image.Height(), AV_PIX_FMT_RGB32,
                                   fContext->width, fContext->height, fContext->pix_fmt,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!fScaler)
        return -1;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // The source is full-range RGB, and the output range follows the context's colour range.
    sws_setColorspaceDetails(fScaler, coefficients, 1, coefficients,
                             fContext->color_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16,
                             1 << 16);
    const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(image.GetBaseAddress()), nullptr,
                                nullptr, nullptr};
    const int sourceStride[4] = {image.GetRowBytes(), 0, 0, 0};
    if (sws_scale(fScaler, source, sourceStride, 0, image.Height(), fFrame->data,
                  fFrame->linesize) <= 0)
        return -1;
    fFrame->pts = pts;
    fFrame->pkt_duration = duration;
    if (fQscale > 0)
        fFrame->quality = fContext->global_quality;
    if (avcodec_send_frame(fContext, fFrame) < 0)
        return -1;
    // Collects every packet ready after this frame; EAGAIN means the encoder is waiting for more
    // input and is not an error.
    while (true) {
        const int status = avcodec_receive_packet(fContext, fPacket);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            break;
        if (status < 0)
            return -1;
        AvPacket packet;
        packet.data.assign(fPacket->data, fPacket->data + fPacket->size);
        packet.key = (fPacket->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(packet));
        av_packet_unref(fPacket);
    }
    return 0;
}

std::vector<uint8_t> CAvEncoder::GetExtradata() const {
    if (!fContext || !fContext->extradata || fContext->extradata_size <= 0)
        return {};
    return std::vector<uint8_t>(fContext->extradata,
                                fContext->extradata + fContext->extradata_size);
}

std::string CAvEncoder::GetLongName() const {
    if (!fContext || !fContext->codec)
        return {};
    // Falls back to the short name when the codec has no long name.
    return fContext->codec->long_name ? fContext->codec->long_name : fContext->codec->name;
}
