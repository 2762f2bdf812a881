#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "session/RtpPacket.h"
#include "video/RtpVideoPayload.h"

// What one RTP video packet did to the participant's video state.
struct rtp_video_step_t {
    uint32_t lostDatagrams = 0;  // missing before this packet
    uint32_t droppedFrames = 0;  // frames given up
    // A whole compressed frame for the decoder (valid until the next call), or empty.
    std::span<const uint8_t> frame;
};

// Assembles one participant's RTP video packets (H.263 or Motion JPEG) into whole frames:
// a frame begins at a packet that starts a picture and ends at the marker bit; a gap in the
// sequence numbers (compared across the wrap) abandons the frame in progress, and a frame
// whose first packet was lost is discarded whole. Main thread.
class CRtpVideoAssembler {
public:
    // `receiving`: the participant's video is wanted and it has a decoder. `decodedFrames`:
    // frames decoded so far, which with the packets of completed frames estimates how many
    // frames a loss took.
    rtp_video_step_t Add(const rtp_packet_t& packet, bool receiving, uint32_t decodedFrames);

    // Releases the frame in progress; counts it as dropped when `count` and there was one.
    void ClearFrameArray(bool count, rtp_video_step_t& step);

    uint16_t GetLastSequence() const { return fLastSequence; }
    bool HasFrame() const { return fAccumulating; }

private:
    bool Append(const rtp_packet_t& packet, bool& start);
    void Finish();

    bool fHaveSequence = false;
    uint16_t fLastSequence = 0;
    bool fAccumulating = false;
    uint8_t fPayloadType = 0;
    std::vector<uint8_t> fData;
    uint8_t fLastEbit = 0;
    jpeg_piece_t fJpegFirst;
    std::vector<uint8_t> fJpegTables;  // the last in-band tables, which later frames may reuse
    std::vector<uint8_t> fFrame;
    uint32_t fPacketsInFrame = 0;
    uint32_t fPacketsInCompleted = 0;
};
