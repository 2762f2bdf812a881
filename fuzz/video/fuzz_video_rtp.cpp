// RTP video packets from any sender: the input is cut into datagrams, each a length byte and
// its bytes, and fed in order to one participant's assembler, so the H.263 and JPEG payload
// headers, the fragment offsets and the frame building all see hostile values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/RtpPacket.h"
#include "video/CRtpVideoAssembler.h"
#include "video/VideoLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRtpVideoAssembler assembler;
    uint32_t frames = 0;
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const std::span<const uint8_t> datagram(data + at + 1, length);
        at += 1 + length;
        const auto packet = ParseRtpPacket(datagram);
        if (!packet)
            continue;
        const rtp_video_step_t step = assembler.Add(*packet, true, frames);
        if (step.frame.size() > kVideoMemoryCap + 4096)
            __builtin_trap();
        volatile uint8_t sink = 0;
        for (uint8_t byte : step.frame)
            sink = sink ^ byte;
        frames += step.frame.empty() ? 0 : 1;
    }
    return 0;
}
