#pragma once

#include "video/IPictureTools.h"

// The picture tools on Qt: files through QImageReader, text through QPainter, both drawn
// straight into the CGWorld's pixels. Main thread only (Qt's text drawing is not shared).
class CQtPictureTools : public IPictureTools {
public:
    // Pictures larger than this on either side are refused before they are decoded.
    static constexpr int kLargestSide = 8192;

    bool DrawImageFile(const std::string& path, CGWorld& image, bool fit) override;
    void DrawText(CGWorld& image, const std::string& text, int pointSize, Point baseline) override;
};

// The one instance the programs share.
CQtPictureTools& QtPictureTools();
