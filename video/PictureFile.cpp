/*
 * Reads a still picture from a local file with libavformat and libavcodec, scales it with
 * libswscale into a CGWorld's 32-bit pixel words, writes a CGWorld out as a PNG file, and paints
 * the moving test picture. Each libav object is held by a unique_ptr whose deleter calls that
 * library's own release function, so every early false return frees what was made so far. Loading
 * runs DecodeFirstPicture, which feeds packets of the best video stream through DecodeInto until
 * one picture comes out. The resulting frame is then converted in a single sws_scale call.
 */
#include "video/PictureFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "video/CGWorld.h"

namespace {

// Each deleter passes the address of its local copy, because these release functions take a
// pointer to the pointer.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerCloser {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerCloser>;

// Sends `packet` (null flushes) and takes the first picture that comes out.
bool DecodeInto(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame) {
    // A failed send of a real packet ends the attempt. When flushing with a null packet, a failed
    // send is ignored so that the receive can still drain pictures the decoder holds. A receive
    // that wants more input returns non-zero, and the caller then reads on.
    if (avcodec_send_packet(decoder, packet) < 0 && packet)
        return false;
    return avcodec_receive_frame(decoder, frame) == 0;
}

bool DecodeFirstPicture(const std::string& path, AVFrame* frame) {
    AVFormatContext* opened = nullptr;
    AVDictionary* options = nullptr;
    // A file name never reaches the network or another file through a playlist.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int status = avformat_open_input(&opened, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
        return false;
    FormatPtr format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    // Chooses the video stream libavformat ranks best, together with its decoder. A file without a
    // video stream fails here.
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return false;
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    // Packets of other streams are dropped undecoded. Each packet is unreferenced before the next
    // read reuses it.
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const bool decoded = ours && DecodeInto(decoder.get(), packet.get(), frame);
        av_packet_unref(packet.get());
        if (decoded)
            return true;
    }
    // At the end of input, a null packet flushes the decoder so that any picture it held back can
    // still come out.
    return DecodeInto(decoder.get(), nullptr, frame);
}

}  // namespace

bool LoadPictureFile(const std::string& path, CGWorld& image) {
    if (!image.Initialised())
        return false;
    FramePtr frame(av_frame_alloc());
    if (!frame || !DecodeFirstPicture(path, frame.get()) || frame->width <= 0 || frame->height <= 0)
        return false;
    // Converts from the decoded size and pixel format straight to the image's size, stretching
    // without keeping the aspect ratio: a 640×480 picture fills a 176×144 image. AV_PIX_FMT_RGB32
    // is the native-endian 0xAARRGGBB word that the pixel accessors read.
    ScalerPtr scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                    image.Width(), image.Height(), AV_PIX_FMT_RGB32, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr));
    if (!scaler)
        return false;
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(image.GetBaseAddress()), nullptr, nullptr,
                               nullptr};
    const int strides[4] = {image.GetRowBytes(), 0, 0, 0};
    // sws_scale returns the number of output rows it wrote, so anything short of the full image
    // height counts as failure.
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, destination,
                  strides) != image.Height())
        return false;
    // Pictures are opaque.
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return true;
}

bool SavePngFile(const CGWorld& image, const std::string& path) {
    if (!image.Initialised())
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        return false;
    CodecPtr encoder(avcodec_alloc_context3(codec));
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!encoder || !frame || !packet)
        return false;
    encoder->width = image.Width();
    encoder->height = image.Height();
    encoder->pix_fmt = AV_PIX_FMT_RGB24;
    encoder->time_base = AVRational{1, 1};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        return false;
    frame->width = image.Width();
    frame->height = image.Height();
    frame->format = AV_PIX_FMT_RGB24;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* source = image.Row(y);
        // Rows are addressed through linesize, which may be padded past 3 × width. Each word's
        // alpha byte is dropped: 0xFF102030 becomes the bytes 0x10, 0x20, 0x30.
        uint8_t* row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < image.Width(); ++x) {
            row[3 * x] = uint8_t(source[x] >> 16);
            row[3 * x + 1] = uint8_t(source[x] >> 8);
            row[3 * x + 2] = uint8_t(source[x]);
        }
    }
    // The first packet is taken as the whole PNG file, with no flush.
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written =
        std::fwrite(packet->data, 1, size_t(packet->size), file) == size_t(packet->size);
    // Returns true only when every byte was written and the close succeeded.
    return std::fclose(file) == 0 && written;
}

void DrawTestPattern(CGWorld& image, int frameIndex) {
    static constexpr uint32_t kBars[] = {0xFFC0C0C0, 0xFFC0C000, 0xFF00C0C0, 0xFF00C000,
                                         0xFFC000C0, 0xFFC00000, 0xFF0000C0, 0xFF101010};
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0)
        return;
    // The side is a quarter of the height but at least 8 pixels, and the square moves 4 pixels per
    // frame over width − side positions before wrapping. With height 144 and width 176, side is 36
    // and travel is 140, so frame 35 is back at the left edge; top is 54.
    const int side = std::max(8, height / 4);
    const int travel = std::max(1, width - side);
    const int left = (frameIndex * 4) % travel;
    const int top = (height - side) / 2;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            const bool square = x >= left && x < left + side && y >= top && y < top + side;
            // x × 8 ÷ width stays in 0..7 because x < width. At width 176 the bar changes every 22
            // pixels.
            row[x] = square ? 0xFFFFFFFFu : kBars[(x * 8) / width];
        }
    }
}
