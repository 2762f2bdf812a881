#pragma once

class CClient;
class CGWorld;

// Told on the main thread when a participant's video picture changed: a window redraws, the
// headless client reports the frame.
class IVideoFrameObserver {
public:
    virtual ~IVideoFrameObserver() = default;
    // A frame was decoded into `image` (the participant's current picture).
    virtual void VideoFrameDecoded(CClient& client, const CGWorld& image) = 0;
    // The first frame of a watched participant is about to be decoded: a window for it is
    // made and shown now if it has none. False when there is nothing to draw into, so the
    // decoder is not started.
    virtual bool VideoWindowWanted(CClient& /*client*/) { return true; }
    // The participant's picture was made (the decoder started) or went (null: the decoder
    // was released); whoever shows it drops the old one.
    virtual void VideoImageChanged(CClient& /*client*/, CGWorld* /*image*/) {}
};
