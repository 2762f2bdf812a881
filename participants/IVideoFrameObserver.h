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
};
