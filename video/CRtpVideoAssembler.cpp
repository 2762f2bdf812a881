/*
 * Add takes each packet in arrival order. It rejects unusable or out-of-order packets, measures
 * sequence gaps, and appends the payload to fData through Append. At the marker bit, Finish turns
 * fData into fFrame. ClearFrameArray resets the frame in progress and does the dropped-frame
 * counting. The span in the returned step points into fFrame.
 */
#include "video/CRtpVideoAssembler.h"

#include "video/VideoLimits.h"

void CRtpVideoAssembler::ClearFrameArray(bool count, rtp_video_step_t& step) {
    // Counts a drop only when a frame was in progress and the caller asks for it to be counted.
    if (fAccumulating && count)
        ++step.droppedFrames;
    fAccumulating = false;
    fData.clear();
    fLastEbit = 0;
    fPacketsInFrame = 0;
}

rtp_video_step_t CRtpVideoAssembler::Add(const rtp_packet_t& packet, bool receiving,
                                         uint32_t decodedFrames) {
    rtp_video_step_t step;
    const bool known =
        packet.payloadType == kRtpPayloadH263 || packet.payloadType == kRtpPayloadJpeg;
    // Serial arithmetic: a sender that passes 65535 goes on at 0 and is still after.
    if (packet.payload.empty() || !known ||
        (fHaveSequence && !RtpSeqAfter(packet.sequence, fLastSequence))) {
        // A duplicate or older sequence number abandons the frame and leaves fLastSequence
        // unchanged.
        ClearFrameArray(true, step);
        return step;
    }
    if (fHaveSequence) {
        const uint32_t gap = RtpSeqGap(packet.sequence, fLastSequence);
        if (gap > 0) {
            step.lostDatagrams = gap;
            // The loss estimate is the gap divided by packets per decoded frame, rounded up. For
            // example, 40 packets over 10 frames gives 4, and a gap of 6 gives (6+3)/4 = 2 dropped
            // frames. With no decoded frames, nothing is estimated.
            const uint32_t average = decodedFrames ? fPacketsInCompleted / decodedFrames : 0;
            if (average != 0)
                step.droppedFrames += (gap + average - 1) / average;
            // Not counted here, because the estimate above already covers the loss.
            ClearFrameArray(false, step);
        }
    }
    fHaveSequence = true;
    fLastSequence = packet.sequence;
    // The sequence is tracked even when not receiving, so gaps stay measured when reception
    // resumes.
    if (!receiving) {
        ClearFrameArray(true, step);
        return step;
    }
    bool start = false;
    if (!Append(packet, start)) {
        ClearFrameArray(true, step);
        return step;
    }
    if (!fAccumulating)
        return step;  // the frame's first packet was missed
    ++fPacketsInFrame;
    if (!packet.marker)
        return step;
    Finish();
    // Only packets of completed frames feed the per-frame average.
    fPacketsInCompleted += fPacketsInFrame;
    ClearFrameArray(false, step);
    if (!fFrame.empty())
        step.frame = fFrame;
    return step;
}

bool CRtpVideoAssembler::Append(const rtp_packet_t& packet, bool& start) {
    if (packet.payloadType == kRtpPayloadH263) {
        const auto piece = ParseH263Payload(packet.payload);
        if (!piece)
            return false;
        start = piece->pictureStart;
        // A change of payload type also restarts the frame; a continuation packet then leaves
        // fAccumulating false until a picture start arrives.
        if (start || packet.payloadType != fPayloadType) {
            rtp_video_step_t ignored;
            ClearFrameArray(false, ignored);
            fAccumulating = start;
            fPayloadType = packet.payloadType;
        }
        if (!fAccumulating)
            return true;
        std::span<const uint8_t> data = piece->data;
        // A packet may begin inside the byte the previous one ended in.
        if (piece->sbit != 0 && !fData.empty()) {
            // Joins the split byte: with fLastEbit 5 the previous byte keeps its top 3 bits
            // (0xE0), and sbit 3 takes the low 5 bits of the new one (0x1F).
            const uint8_t kept = uint8_t(0xFF << fLastEbit);
            fData.back() = uint8_t((fData.back() & kept) | (data[0] & (0xFF >> piece->sbit)));
            data = data.subspan(1);
        }
        fData.insert(fData.end(), data.begin(), data.end());
        fLastEbit = piece->ebit;
    } else {
        const auto piece = ParseJpegPayload(packet.payload);
        if (!piece)
            return false;
        start = piece->offset == 0;
        // A fragment offset of 0 starts a JPEG frame; its header fields are kept for Finish, and
        // when the packet carries no tables the last ones stay in use.
        if (start) {
            rtp_video_step_t ignored;
            ClearFrameArray(false, ignored);
            fAccumulating = true;
            fPayloadType = packet.payloadType;
            fJpegFirst = *piece;
            if (!piece->tables.empty())
                fJpegTables.assign(piece->tables.begin(), piece->tables.end());
        }
        if (!fAccumulating)
            return true;
        // Fragments must follow each other exactly; anything else is not this frame.
        if (fPayloadType != packet.payloadType || piece->offset != fData.size())
            return false;
        fData.insert(fData.end(), piece->data.begin(), piece->data.end());
    }
    // A frame larger than any decoder takes is abandoned, not grown without end.
    return fData.size() <= kVideoMemoryCap;
}

void CRtpVideoAssembler::Finish() {
    fFrame.clear();
    if (fPayloadType == kRtpPayloadH263) {
        fFrame = fData;
        return;
    }
    fFrame = BuildJpegHeaders(fJpegFirst, fJpegTables);
    // Empty headers give an empty frame, so Add reports no frame.
    if (fFrame.empty())
        return;
    fFrame.insert(fFrame.end(), fData.begin(), fData.end());
    const size_t n = fFrame.size();
    // Appends the JPEG end-of-image marker 0xFF 0xD9 when the data does not already end with it.
    if (!(fFrame[n - 2] == 0xFF && fFrame[n - 1] == 0xD9))
        fFrame.insert(fFrame.end(), {0xFF, 0xD9});
}
