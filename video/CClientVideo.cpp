/*
 * Assembles one participant's video datagrams into frames and feeds them to a decoder.
 * SetColorData parses the description and creates the decoder through the factory, recreating it
 * when the codec or size changes. AddVideo checks each datagram's sequence, counts gaps as loss,
 * and adds the bytes to the frame buffer at their offset. A full buffer goes to DoVideo, which
 * starts the decoder and window on first use, decodes and redraws. A decode failure or a
 * codec-generation change releases the decoder until the next description creates one.
 */
#include "video/CClientVideo.h"

#include "foundation/CClock.h"
#include "video/CFrameBuffer.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/ColorPacket.h"
#include "video/VideoDecoderFactory.h"
#include "video/VideoLimits.h"

CClientVideo::CClientVideo(IClientVideoHost& host, IVideoDecoderFactory& factory)
    : fHost(host), fFactory(factory) {}

CClientVideo::~CClientVideo() {
    CleanFrameBuffer();
    CleanupGraphics();
}

void CClientVideo::CleanupGraphics() {
    if (!fDecoder)
        return;
    fHost.SetWindowImage(nullptr);
    fDecoder.Reset();
}

void CClientVideo::CleanFrameBuffer() {
    fFrameBuffer.Reset();
}

void CClientVideo::AddVideo(const uint8_t* datagram, size_t size) {
    // A datagram that cannot carry one byte of frame data is dropped before anything is read.
    if (!datagram || size <= colorpacket::kHeaderSize)
        return;
    colorpacket_t packet;
    if (!ParseColorPacket(datagram, size, packet) || packet.length != size)
        return;
    // Duplicates and older datagrams are ignored. With the last at 10 and this one at 13, the gap
    // of 2 counts as lost; the first datagram after 0 counts nothing.
    if (packet.seq_num <= fLastVideoSequence)
        return;
    if (fLastVideoSequence != 0) {
        const uint32_t gap = packet.seq_num - fLastVideoSequence - 1;
        fCounters.lostDatagrams += gap;
        fCounters.lostSinceAnnouncement += gap;
    }
    // The sequence advances even when the video is not wanted, so loss is counted while the video
    // is hidden.
    fLastVideoSequence = packet.seq_num;

    if (!fHost.WantsVideo() || !fDecoder)
        return;
    // A new frame number or size abandons the partial frame as one dropped frame; once the first
    // check clears the buffer, the second finds none.
    if (fFrameBuffer && fFrameBuffer->GetFrameNumber() != packet.frame_number) {
        ++fCounters.droppedFrames;
        CleanFrameBuffer();
    }
    if (fFrameBuffer && fFrameBuffer->GetSize() != packet.frame_size) {
        ++fCounters.droppedFrames;
        CleanFrameBuffer();
    }
    if (packet.codec_generation != fDescription.codec_generation) {
        CleanFrameBuffer();
        CleanupGraphics();
        return;
    }
    if (!fFrameBuffer) {
        // Refuses a size of 0 or above the decoder's memory cap.
        fFrameBuffer = CRefHolder<CFrameBuffer>::Adopt(
            CFrameBuffer::Create(packet.frame_number, packet.frame_size));
        if (!fFrameBuffer)
            return;
    }
    const uint32_t n = uint32_t(packet.length - colorpacket::kHeaderSize);
    // A block larger than the room left is dropped without touching the buffer.
    if (n > fFrameBuffer->GetSize() - fFrameBuffer->GetBytesAdded())
        return;
    if (fFrameBuffer->AddBlock(packet.frame_offset, n, datagram + colorpacket::kHeaderSize) != 0)
        return;
    if (!fFrameBuffer->BufferIsFull())
        return;
    // The buffer leaves the record before decoding, so a decoder failure that cleans up
    // cannot touch it.
    const CRefHolder<CFrameBuffer> complete = std::move(fFrameBuffer);
    fLastFrameNumber = packet.frame_number;
    DoVideo(complete->GetData(), complete->GetSize());
}

void CClientVideo::SetColorData(const uint8_t* block, size_t length) {
    tamlincolordata_t description;
    if (!ParseColorData(block, length, description))
        return;
    // A description that is too large releases the decoder and is not stored.
    if (description.width > kMaxDescribedWidth || description.height > kMaxDescribedHeight) {
        CleanupGraphics();
        return;
    }
    const uint32_t previousCodec = fHasDescription ? fDescription.codec : 0;
    if (fHasDescription &&
        (description.codec != fDescription.codec || description.height != fDescription.height ||
         description.width != fDescription.width))
        CleanupGraphics();
    if (!fDecoder) {
        fDecoderCode = description.codec;
        // The described code is kept unless a decoder is created, in which case its own code
        // replaces it.
        fHost.ShowCodecName(fourcc2codec(description.codec));
        fDecoder = CRefHolder<CVideoCodec>::Adopt(fFactory.CreateDecoder(description.codec));
        if (fDecoder)
            fDecoderCode = fDecoder->GetCode();
    }
    fDescription = description;
    fHasDescription = true;
    // The first description counts as a change from 0.
    if (description.codec != previousCodec)
        fHost.CodecChanged();
}

void CClientVideo::SetupVideo() {
    if (!fDecoder || fDecoder->Started())
        return;
    if (!fHost.EnsureVideoWindow())
        return;
    if (fDecoder->Begin(fDescription.height, fDescription.width) != 0)
        return;
    fHost.SetWindowImage(fDecoder.Get());
}

void CClientVideo::DoVideo(const uint8_t* frame, size_t size) {
    SetupVideo();
    if (!fDecoder)
        return;
    const int64_t start = NowMicros();
    // Only the decompression is timed. A failure releases the decoder, so no frame decodes until
    // the next description creates one.
    if (fDecoder->Decompress(frame, size) != 0) {
        ++fCounters.decodeErrors;
        CleanupGraphics();
        return;
    }
    fLastDecodeMicros = NowMicros() - start;
    fDecoder->ApplyColourSettings(fHue, fSaturation, fLightness);
    fHost.RedrawVideo();
    ++fCounters.decodedFrames;
    fCounters.decodedBytes += size;
}

void CClientVideo::CountLoss(uint32_t lostDatagrams, uint32_t droppedFrames) {
    fCounters.lostDatagrams += lostDatagrams;
    fCounters.lostSinceAnnouncement += lostDatagrams;
    fCounters.droppedFrames += droppedFrames;
}

void CClientVideo::NoteOpenContinue(uint32_t sequence) {
    fCounters.lostSinceAnnouncement = 0;
    // With the last video datagram at 10, an open/continue numbered 11 moves it to 11, so a video
    // datagram numbered 12 counts no loss.
    if (sequence == fLastVideoSequence + 1)
        fLastVideoSequence = sequence;
}

void CClientVideo::SetColourBalance(int hue, int saturation, int lightness) {
    fHue = hue;
    fSaturation = saturation;
    fLightness = lightness;
}
