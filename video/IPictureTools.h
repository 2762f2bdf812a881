#pragma once

#include <string>

#include "video/CGWorld.h"

// The drawing the video source needs from a picture library: reading picture files and
// writing text. Kept behind this interface so the pipeline itself stays free of Qt and tests
// can count what was drawn. Main thread only.
class IPictureTools {
public:
    virtual ~IPictureTools() = default;

    // Draws the first picture of the file at `path` into `image`: fitted (kept in shape,
    // centred, the rest left as it was) or stretched over the whole. False when the file is
    // missing or is no picture this library reads.
    virtual bool DrawImageFile(const std::string& path, CGWorld& image, bool fit) = 0;
    // Bold text (UTF-8) of `pointSize` with its baseline starting at `baseline`.
    virtual void DrawText(CGWorld& image, const std::string& text, int pointSize,
                          Point baseline) = 0;
};
