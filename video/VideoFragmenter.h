#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/ColorPacket.h"

// One compressed frame as the video source hands it to the session.
struct VideoFrame {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool key = false;
};

// What the session writes into every fragment of one frame: the addressing of its header
// (src_*, dest_port), the frame number, the codec generation and the sequence number of the
// first fragment (each later fragment takes the next one).
struct VideoFragmentSource {
    uint16_t reflectorPort = 0;
    uint16_t srcPort = 0;
    uint32_t srcAddress = 0;  // network order
    uint16_t frameNumber = 0;
    uint16_t codecGeneration = 0;
    uint32_t firstSequence = 0;
};

// Cuts a frame into video datagrams of at most `maxPacketLength` bytes. Empty when the frame
// is empty or a datagram could not carry one byte of data.
std::vector<std::vector<uint8_t>> FragmentFrame(const VideoFrame& frame,
                                                const VideoFragmentSource& source,
                                                size_t maxPacketLength);

// Rewrites the sequence number of a built datagram (the session hands out the sequence when
// it queues each fragment, so open/continue records may take numbers between fragments).
void SetColorPacketSequence(std::vector<uint8_t>& datagram, uint32_t sequence);

// The output-queue thread's frame counter: the first frame sent is number 1, and the counter
// wraps at 65536. It only advances when a frame is actually cut.
class CVideoFragmenter {
public:
    std::vector<std::vector<uint8_t>> NextFrame(const VideoFrame& frame, VideoFragmentSource source,
                                                size_t maxPacketLength);
    uint16_t GetFrameNumber() const { return fFrameNumber; }

private:
    uint16_t fFrameNumber = 0;
};
