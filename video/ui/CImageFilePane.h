#pragma once

#include <string>

#include "video/CGWorld.h"
#include "video/ui/CVidPane.h"

// The preview of a chosen picture file ('IMAG'): the file drawn fitted into a picture of the
// pane's size, on the background colour, made again when the file, the colour or the size
// changes. Without a file, or with one that cannot be read, it shows nothing. Main thread
// only.
class CImageFilePane : public CVidPane {
    Q_OBJECT

public:
    explicit CImageFilePane(QWidget* parent = nullptr);

    void SetFile(const std::string& path);
    void SetBackground(RGBColor colour);
    // Whether the file could be drawn.
    bool ShowsPicture() const { return GetImage() != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Remake();

    std::string fFile;
    RGBColor fBackground{0, 0, 0};
};
