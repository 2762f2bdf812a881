#pragma once

#include <string>

#include "foundation/CRefHolder.h"
#include "video/CVideoSource.h"
#include "video/FramePacer.h"

// A picture renewed on every step of the frame-rate grid and decorated like a camera's: the
// moving test pattern, or one still picture file handed on at the same rate. zorvi-cli's
// sources, and the one tests drive. Main thread only.
class CPacedSource : public CVideoSource {
public:
    using CVideoSource::CVideoSource;

    // Sends the picture of `path` instead of the pattern (after Initialise); false when the
    // file cannot be drawn, and the pattern goes on.
    bool SetStillFile(const std::string& path);
    int GetPicturesDrawn() const { return fFrameIndex; }

protected:
    void SpendTimeSelf() override;
    int StartSelf() override;

private:
    CFramePacer fPacer;
    int fFrameIndex = 0;
    // The still as read, copied into the picture each time so decorations never pile up.
    CRefHolder<CGWorld> fStill;
};
