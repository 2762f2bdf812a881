#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/CRefHolder.h"
#include "video/TamlinColorData.h"

class CFrameBuffer;
class CGWorld;
class CVideoCodec;
class IVideoDecoderFactory;

// What the participant record and its window do for the video state.
class IClientVideoHost {
public:
    virtual ~IClientVideoHost() = default;
    // The viewing wish: the user wants this participant's video.
    virtual bool WantsVideo() const = 0;
    // Creates and shows the participant's video window if it has none, without changing which
    // window is frontmost; false when there is no window to draw into.
    virtual bool EnsureVideoWindow() = 0;
    // Gives the window the picture to draw (null when the decoder is released).
    virtual void SetWindowImage(CGWorld* image) = 0;
    // The window redraws its picture.
    virtual void RedrawVideo() = 0;
    // Shows the codec's display name in the participant's codec column.
    virtual void ShowCodecName(uint32_t displayName) = 0;
    // The participant's codec changed: redraw its row, re-sort when sorted by codec.
    virtual void CodecChanged() = 0;
};

struct ClientVideoCounters {
    uint32_t lostDatagrams = 0;
    uint32_t lostSinceAnnouncement = 0;
    uint32_t droppedFrames = 0;
    uint32_t decodedFrames = 0;
    uint32_t decodeErrors = 0;
    uint64_t decodedBytes = 0;

    bool operator==(const ClientVideoCounters&) const = default;
};

// One participant's received video: the description, the decoder, the frame being assembled
// and the loss counters. All calls come from the main thread.
class CClientVideo {
public:
    CClientVideo(IClientVideoHost& host, IVideoDecoderFactory& factory);
    ~CClientVideo();
    CClientVideo(const CClientVideo&) = delete;
    CClientVideo& operator=(const CClientVideo&) = delete;

    // One received video datagram and the number of bytes that arrived.
    void AddVideo(const uint8_t* datagram, size_t size);
    // One type-200 block of the participant's open/continue record.
    void SetColorData(const uint8_t* block, size_t length);
    // Delivers one complete frame.
    void DoVideo(const uint8_t* frame, size_t size);
    // Datagrams and frames lost on a path other than the reflector's own video datagrams.
    void CountLoss(uint32_t lostDatagrams, uint32_t droppedFrames);
    void SetupVideo();
    void CleanupGraphics();
    void CleanFrameBuffer();

    // The participant's open/continue record arrived: its sequence is shared with the video
    // datagrams, so one exactly next to the last video number advances it.
    void NoteOpenContinue(uint32_t sequence);

    void SetColourBalance(int hue, int saturation, int lightness);
    int GetHue() const { return fHue; }
    int GetSaturation() const { return fSaturation; }
    int GetLightness() const { return fLightness; }

    const ClientVideoCounters& GetCounters() const { return fCounters; }
    CVideoCodec* GetDecoder() const { return fDecoder.Get(); }
    uint32_t GetDecoderCode() const { return fDecoderCode; }
    const CFrameBuffer* GetFrameBuffer() const { return fFrameBuffer.Get(); }
    bool HasDescription() const { return fHasDescription; }
    const tamlincolordata_t& GetDescription() const { return fDescription; }
    uint32_t GetLastVideoSequence() const { return fLastVideoSequence; }
    int64_t GetLastDecodeMicros() const { return fLastDecodeMicros; }
    // The sender's number of the frame last delivered to the decoder.
    uint16_t GetLastFrameNumber() const { return fLastFrameNumber; }

private:
    IClientVideoHost& fHost;
    IVideoDecoderFactory& fFactory;
    CRefHolder<CVideoCodec> fDecoder;
    uint32_t fDecoderCode = 0;
    tamlincolordata_t fDescription;
    bool fHasDescription = false;
    uint32_t fLastVideoSequence = 0;
    CRefHolder<CFrameBuffer> fFrameBuffer;
    ClientVideoCounters fCounters;
    int fHue = 0;
    int fSaturation = 0;
    int fLightness = 0;
    int64_t fLastDecodeMicros = 0;
    uint16_t fLastFrameNumber = 0;
};
