#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "video/CV4l2Capture.h"
#include "video/CVideoSource.h"
#include "video/FramePacer.h"

struct SwsContext;
class IV4l2Calls;

// The camera as a video source: frames taken from the device as they come, at most one per
// step of the frame-rate grid by their capture time, dropped before conversion when the
// session cannot take them, cropped to the picture's shape (with zoom, pan and tilt) and
// scaled into it. A camera that delivers nothing for 5 seconds, or vanishes, is reported hung
// so its owner builds the sources again. Main thread only.
class CSeqGrabberQT7 : public CVideoSource {
public:
    // Ticks without a frame before the camera counts as hung.
    static constexpr uint32_t kHungTicks = 300;

    // `calls` outlives the source; `deviceName` empty takes the first camera.
    CSeqGrabberQT7(IVideoSourceHost& host, IPictureTools& tools, IV4l2Calls& calls,
                   std::string deviceName);
    ~CSeqGrabberQT7() override;

    // Why the camera could not be opened (after a failed Initialise).
    const std::string& GetError() const { return fError; }
    const CV4l2Capture& Capture() const { return fCapture; }
    // The image-control window's values: zoom 1 to 4, pan and tilt −100 to 100.
    void SetControlValues(double zoom, int pan, int tilt);
    // Where the source reads those values before each turn (the image-control window).
    using ControlReader = std::function<void(double& zoom, int& pan, int& tilt)>;
    void SetControlReader(ControlReader reader) { fControlReader = std::move(reader); }
    // The part of the camera's frame the picture shows (valid once a frame was taken).
    Rect GetSourceRect() const { return fSourceRect; }
    int GetFramesTaken() const { return fFramesTaken; }

    int SetVideoSettings() { return 0; }  // the camera keeps no settings of its own

protected:
    int InitialiseSelf(const Rect& bounds) override;
    void SpendTimeSelf() override;
    int StartSelf() override;
    int StopSelf() override;
    int PauseSelf(bool pause) override;

private:
    bool CopyFrame(const CV4l2Capture::frame_t& frame);

    CV4l2Capture fCapture;
    std::string fDeviceName;
    std::string fError;
    CFramePacer fPacer;
    uint32_t fLastFrameTick = 0;
    bool fReported = false;
    double fZoom = 1.0;
    int fPan = 0;
    int fTilt = 0;
    ControlReader fControlReader;
    Rect fSourceRect;
    bool fSourceRectValid = false;
    SwsContext* fScaler = nullptr;
    int fFramesTaken = 0;
};
