#pragma once

#include "video/CImageCompression.h"

class CGWorld;

// What the local video source asks of the program that owns it: the main window in zorvi,
// the loop in zorvi-cli, a fake in tests. Main thread only.
class IVideoSourceHost : public IFrameSender {
public:
    // A session exists to send to (and the user lets video go).
    virtual bool HasSession() = 0;
    // At least one participant asks for our video.
    virtual bool HasViewers() = 0;
    // The session cannot take a frame now: do not compress one.
    virtual bool FrameQueueIsFull() = 0;
    // A new local picture is in `picture`; `preview` while the main window shows it.
    virtual void LocalPictureReady(CGWorld& /*picture*/, bool /*preview*/) {}
};
