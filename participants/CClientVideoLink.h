#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "video/CClientVideo.h"

class CClient;
class CGWorld;
class IVideoDecoderFactory;
class IVideoFrameObserver;

// Ties one participant record to its received video: the video state asks the record for the
// viewing wish and reports codec changes to it, and every datagram's counters reach the
// record's announcements and statistics. Without a window of its own the picture is kept
// here for whoever observes the frames.
class CClientVideoLink : private IClientVideoHost {
public:
    CClientVideoLink(CClient& client, IVideoDecoderFactory& factory);
    ~CClientVideoLink() override;
    CClientVideoLink(const CClientVideoLink&) = delete;
    CClientVideoLink& operator=(const CClientVideoLink&) = delete;

    void SetObserver(IVideoFrameObserver* observer) { fObserver = observer; }

    void AddVideo(const uint8_t* datagram, size_t size);
    // A whole frame, and the losses before it, from a path other than the video datagrams.
    void AddFrame(std::span<const uint8_t> frame, uint32_t lostDatagrams, uint32_t droppedFrames);
    void SetColorData(const uint8_t* block, size_t length);
    void NoteOpenContinue(uint32_t sequence) { fVideo->NoteOpenContinue(sequence); }

    CClientVideo& Video() { return *fVideo; }
    // The last decoded picture, null before the first frame or after the decoder went.
    const CGWorld* GetImage() const { return fImage; }
    // Whether the sender marked the last completed frame as a key frame.
    bool LastFrameWasKey() const { return fLastKey; }

private:
    // IClientVideoHost
    bool WantsVideo() const override;
    bool EnsureVideoWindow() override;
    void SetWindowImage(CGWorld* image) override;
    void RedrawVideo() override;
    void ShowCodecName(uint32_t) override {}
    void CodecChanged() override;

    void PassCounters(const ClientVideoCounters& before);

    CClient& fClient;
    IVideoFrameObserver* fObserver = nullptr;
    CGWorld* fImage = nullptr;  // the decoder's picture, which the decoder owns
    bool fLastKey = false;
    bool fArrivingKey = false;  // flags of the datagram being added
    std::unique_ptr<CClientVideo> fVideo;
};
