#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

class CGWorld;
struct SwsContext;

// What an encoder is opened with.
struct AvEncoderSettings {
    std::string encoderName;  // libavcodec's encoder name: "mjpeg", "h263", "libx264", ...
    int width = 0;            // the coded size; the picture is scaled to it
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    bool fullRange = false;
    int qscale = 0;  // fixed quantiser (1..31) when non-zero
    int gopSize = 0;
    bool globalHeader = false;
    std::map<std::string, std::string> options;  // private options (preset, crf, ...)
};

// One encoded frame as libavcodec produced it.
struct AvPacket {
    std::vector<uint8_t> data;
    bool key = false;
};

// One libavcodec encoding context fed from an ARGB picture: one picture in, its packet out
// (no frame reordering, no look-ahead).
class CAvEncoder {
public:
    CAvEncoder() = default;
    ~CAvEncoder();
    CAvEncoder(const CAvEncoder&) = delete;
    CAvEncoder& operator=(const CAvEncoder&) = delete;

    bool Open(const AvEncoderSettings& settings);
    void Close();
    bool IsOpen() const { return fContext != nullptr; }

    // Encodes the whole picture at `pts` (time base 1/90000) and appends what comes out.
    int Encode(const CGWorld& image, int64_t pts, int64_t duration, std::vector<AvPacket>& out);

    // The codec's global header (for libx264: the parameter sets in start-code form).
    std::vector<uint8_t> GetExtradata() const;
    std::string GetLongName() const;

private:
    AVCodecContext* fContext = nullptr;
    AVFrame* fFrame = nullptr;
    AVPacket* fPacket = nullptr;
    SwsContext* fScaler = nullptr;
    int fQscale = 0;
};
