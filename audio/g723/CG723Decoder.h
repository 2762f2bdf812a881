// G.723.1 decoding of every frame type through libavcodec's g723_1 decoder.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace zorvi::g723 {

class CG723Decoder {
public:
    explicit CG723Decoder(bool postfilter);
    ~CG723Decoder();
    CG723Decoder(const CG723Decoder&) = delete;
    CG723Decoder& operator=(const CG723Decoder&) = delete;

    bool IsOpen() const { return m_context != nullptr; }

    // Decodes one whole frame of `bytes` bytes into 240 samples; an erased frame is concealed
    // from the decoder's history. Returns 0, or -1 with silence written.
    int Decode(const uint8_t* frame, int bytes, bool erased, int16_t* samples);

private:
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};

}  // namespace zorvi::g723
