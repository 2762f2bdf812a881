/*
 * Wraps the FFmpeg G.723.1 decoder so that one call decodes one frame into kFrameLen 16-bit
 * samples. Construction leaves m_context null on any failure, and Decode then returns -1 with a
 * silent block.
 */
#include "audio/g723/CG723Decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include "audio/g723/G723BitWriter.h"
#include "audio/g723/G723Frame.h"

namespace zorvi::g723 {

CG723Decoder::CG723Decoder(bool postfilter) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_G723_1);
    if (!codec) {
        return;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        return;
    }
    context->sample_rate = 8000;
    av_channel_layout_default(&context->ch_layout, 1);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "postfilter", postfilter ? "1" : "0", 0);
    const int opened = avcodec_open2(context, codec, &options);
    av_dict_free(&options);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    // When the open fails, the packet and frame stay in the members and are freed by the
    // destructor.
    if (opened < 0 || !m_packet || !m_frame) {
        avcodec_free_context(&context);
        return;
    }
    m_context = context;
}

CG723Decoder::~CG723Decoder() {
    // The FFmpeg free functions take the addresses, null the pointers and do nothing on null, so a
    // half-built decoder is also released.
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

int CG723Decoder::Decode(const uint8_t* frame, int bytes, bool erased, int16_t* samples) {
    // The output is silenced first, so every failure path below still leaves a full block of
    // zeros.
    std::fill(samples, samples + kFrameLen, 0);
    if (!m_context) {
        return -1;
    }
    uint8_t lost[24];
    if (erased) {
        // A frame with a forbidden pitch code is what the decoder treats as lost.
        G723BitWriter bits(lost, sizeof(lost));
        bits.Put(kActive63, 2);
        bits.Put(0, 24);
        bits.Put(0x7f, 7);
        frame = lost;
        bytes = sizeof(lost);
    }
    if (bytes <= 0 || av_new_packet(m_packet, bytes) < 0) {
        return -1;
    }
    std::memcpy(m_packet->data, frame, bytes);
    int result = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (result < 0) {
        return -1;
    }
    result = avcodec_receive_frame(m_context, m_frame);
    if (result < 0) {
        return -1;
    }
    // At most kFrameLen samples are copied, and the first plane is read as 16-bit samples. A
    // shorter decoded frame leaves the zeroed tail in place.
    const int count = std::min(m_frame->nb_samples, kFrameLen);
    const auto* decoded = reinterpret_cast<const int16_t*>(m_frame->data[0]);
    std::copy(decoded, decoded + count, samples);
    av_frame_unref(m_frame);
    return 0;
}

}  // namespace zorvi::g723
