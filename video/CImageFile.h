#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FourCC.h"
#include "video/CVideoSource.h"

// What the still-picture source shows.
struct image_options_t {
    static constexpr uint32_t kDefault = FourCC("DFLT");  // the built-in picture
    static constexpr uint32_t kFile = FourCC("FNAM");     // one chosen file
    static constexpr uint32_t kFolder = FourCC("DNAM");   // the items of a folder, in turn

    uint32_t selector = kDefault;
    std::string file;    // empty: none chosen
    std::string folder;  // empty: none chosen
    int32_t slideSeconds = 30;
};

// The still-picture source: the built-in picture, one picture file, or a folder's pictures
// as a slide show that moves on by itself or by the slide buttons. A still is drawn once and
// handed on again every two seconds or so, so viewers who come later see it. A picture that
// cannot be drawn shows the built-in one instead and is reported. Main thread only.
class CImageFile : public CVideoSource {
public:
    static constexpr const char* kDefaultPicture = "Contents:Resources:zorviwdaisy.gif";

    using CVideoSource::CVideoSource;

    // The options in force; -1 without an initialised picture.
    int SetVideoSettings(const image_options_t& options);
    const image_options_t& GetVideoSettings() const { return fOptions; }
    bool IsDefaultSource() const override { return fOptions.selector == image_options_t::kDefault; }
    uint32_t GetImageSelector() const { return fOptions.selector; }

    // The slide buttons: +1 the next slide, -1 the previous one (slide shows only).
    void Advance(int step);
    // The picture shown now, and the slide list in the order shown.
    const std::string& GetCurrentPicture() const { return fCurrent; }
    const std::vector<std::string>& GetSlides() const { return fSlides; }
    // The pictures that could not be drawn since the last call (the program tells the user).
    std::vector<std::string> TakeUnreadable();
    // The colour behind pictures that do not fill the frame.
    void SetBackground(RGBColor colour) { fBackground = colour; }

protected:
    int InitialiseSelf(const Rect& bounds) override;
    void SpendTimeSelf() override;

private:
    bool DrawCurrent();
    void DrawImage();
    void SlideShow();
    void InitialiseSlideShow();
    bool FindNextSlide();
    void Increment(int step);

    std::string fDefault;
    std::string fCurrent;
    bool fDrawn = false;
    bool fWatermark = false;
    image_options_t fOptions;
    std::vector<std::string> fSlides;
    int fNextSlide = 0;
    uint32_t fSlideTick = 0;
    bool fSlideShown = false;
    uint32_t fLastHandedOn = 0;
    RGBColor fBackground{0, 0, 0};
    std::vector<std::string> fUnreadable;
};
