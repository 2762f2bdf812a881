#pragma once

class CGWorld;

// The overlay dialog as the video source sees it: while it is open the source lays no
// overlay over its pictures and hands each one to the dialog, which shows it with the overlay
// being edited. Main thread only.
class IOverlayPreview {
public:
    virtual ~IOverlayPreview() = default;
    virtual void DrawFrame(const CGWorld& picture) = 0;
};
