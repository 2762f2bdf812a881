// RTP datagrams as any sender on the reflector might relay them: the parser must keep the
// payload inside the datagram whatever the CSRC count, extension and padding say.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/RtpPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> datagram(data, size);
    rtp_packet_t packet;
    if (ParseRtpPacket(datagram, &packet) == ERtpError::kNone) {
        const uint8_t* end = data + size;
        if (packet.payload.data() < data + kRtpFixedHeaderSize ||
            packet.payload.data() + packet.payload.size() > end || packet.headerLength > size)
            __builtin_trap();
        volatile uint8_t sink = 0;
        for (uint8_t byte : packet.payload)
            sink = sink ^ byte;
    }
    return 0;
}
