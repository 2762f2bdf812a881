/*
 * Cuts one compressed frame into datagrams, each a colour-packet header followed by a slice of the
 * frame. The fields shared by every slice are set once, and each slice then gets its own offset,
 * sequence, lengths and last-fragment mark. CVideoFragmenter numbers the frame before cutting it,
 * and SetColorPacketSequence renumbers a built datagram later.
 */
#include "video/VideoFragmenter.h"

#include <algorithm>
#include <cstring>

#include "video/BigEndian.h"

std::vector<std::vector<uint8_t>> FragmentFrame(const VideoFrame& frame,
                                                const VideoFragmentSource& source,
                                                size_t maxPacketLength) {
    std::vector<std::vector<uint8_t>> datagrams;
    // A limit no larger than the header leaves no room for data, and a zero room would never
    // advance the loop.
    if (!frame.data || frame.size == 0 || maxPacketLength <= colorpacket::kHeaderSize)
        return datagrams;
    // The length field is 16 bits wide.
    const size_t room = std::min<size_t>(maxPacketLength, 0xFFFF) - colorpacket::kHeaderSize;

    colorpacket_t header;
    header.dest_kind = 0;
    header.dest_port = source.reflectorPort;
    header.dest_address = 0;
    header.src_kind = 1;
    header.src_port = source.srcPort;
    header.src_address = source.srcAddress;
    header.data_type = colorpacket::kDataType;
    header.frame_number = source.frameNumber;
    header.frame_size = frame.size;
    header.frame_flags = frame.key ? colorpacket::kKeyFrame : 0;
    header.codec_generation = source.codecGeneration;
    header.sub_header_length = colorpacket::kSubHeaderLength;

    uint32_t sequence = source.firstSequence;
    // With a room of R bytes, a frame of 2R+1 bytes gives three datagrams at offsets 0, R and 2R
    // carrying R, R and 1 bytes, with consecutive sequences; only the third is marked last.
    for (uint32_t offset = 0; offset < frame.size;) {
        const size_t n = std::min<size_t>(frame.size - offset, room);
        header.frame_offset = offset;
        header.seq_num = sequence++;
        header.length = uint16_t(n + colorpacket::kHeaderSize);
        header.sub_length = uint16_t(n + colorpacket::kSubHeaderLength);
        header.message = offset + n == frame.size ? colorpacket::kLastFragment : 0;
        std::vector<uint8_t> datagram(n + colorpacket::kHeaderSize);
        WriteColorPacket(header, datagram.data());
        std::memcpy(datagram.data() + colorpacket::kHeaderSize, frame.data + offset, n);
        datagrams.push_back(std::move(datagram));
        offset += uint32_t(n);
    }
    return datagrams;
}

void SetColorPacketSequence(std::vector<uint8_t>& datagram, uint32_t sequence) {
    // A buffer shorter than a header is left untouched, so the write stays inside it.
    if (datagram.size() >= colorpacket::kHeaderSize)
        be::Put32(datagram.data() + colorpacket::kSeqNumOffset, sequence);
}

std::vector<std::vector<uint8_t>> CVideoFragmenter::NextFrame(const VideoFrame& frame,
                                                              VideoFragmentSource source,
                                                              size_t maxPacketLength) {
    // The same checks come before the counter advances, so a frame that cannot be cut uses no
    // frame number.
    if (!frame.data || frame.size == 0 || maxPacketLength <= colorpacket::kHeaderSize)
        return {};
    // Pre-increment makes the first frame 1, and uint16_t arithmetic wraps 65535 to 0.
    source.frameNumber = ++fFrameNumber;
    return FragmentFrame(frame, source, maxPacketLength);
}
