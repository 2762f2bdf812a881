#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

// One libavcodec decoding context, single-threaded (one frame in, at most one picture out),
// whose picture buffers are held to the video memory cap and to the accepted picture sizes.
class CAvDecoder {
public:
    CAvDecoder() = default;
    ~CAvDecoder();
    CAvDecoder(const CAvDecoder&) = delete;
    CAvDecoder& operator=(const CAvDecoder&) = delete;

    // Opens the decoder for `id`; `extradata` is the codec's configuration record (the
    // 'avcC' record for H.264). False when libavcodec has no such decoder or cannot open it.
    bool Open(AVCodecID id, int width, int height, const std::vector<uint8_t>& extradata = {});
    bool IsOpen() const { return fContext != nullptr; }
    void Close();

    // Decodes one frame; `onPicture` is called for every picture that comes out. 0 when the
    // bytes were taken (with or without a picture), -1 on a decoding error.
    int Decode(const uint8_t* data, size_t length,
               const std::function<int(const AVFrame&)>& onPicture);

    AVCodecContext* Context() const { return fContext; }

private:
    AVCodecContext* fContext = nullptr;
    AVPacket* fPacket = nullptr;
    AVFrame* fFrame = nullptr;
};

// Size bounds every decoded picture must keep: width 1..4096, height 1..2048. Prints the
// "Bad vid size" message to standard output and returns false otherwise.
bool check_vid_size(int width, int height);

// libavcodec's deprecated full-range formats (yuvj*) as the plain format and a range flag.
AVPixelFormat NormalisePixelFormat(AVPixelFormat format, bool& fullRange);

// Runs libavcodec's one-time set-up (nothing to register since FFmpeg 4, but the hook stays
// the one place for it).
void do_register();
