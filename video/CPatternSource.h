#pragma once

#include "video/CVideoSource.h"
#include "video/FramePacer.h"

// The moving test picture as a video source: a new picture on every step of the frame-rate
// grid, decorated like a camera's. zorvi-cli's "pattern", and the source tests drive.
// Main thread only.
class CPatternSource : public CVideoSource {
public:
    using CVideoSource::CVideoSource;

    int GetPicturesDrawn() const { return fFrameIndex; }

protected:
    void SpendTimeSelf() override;
    int StartSelf() override;

private:
    CFramePacer fPacer;
    int fFrameIndex = 0;
};
