/*
 * Shows a still picture as a video source: the built-in picture, one chosen file, or the entries
 * of a folder in turn. SetVideoSettings decides what fCurrent names and clears fDrawn. Each
 * SpendTimeSelf then moves the slide show on when it is due, draws fCurrent through DrawImage when
 * fDrawn is false, and hands the frame on again at short intervals. Paths that fail to draw are
 * collected in fUnreadable until TakeUnreadable.
 */
#include "video/CImageFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "foundation/Bundle.h"
#include "foundation/CClock.h"
#include "video/IPictureTools.h"

namespace {

// Converts seconds to TickCount ticks: 30 slide seconds give 1800 ticks.
constexpr uint32_t kTicksPerSecond = 60;

// Orders names without regard to case, so "b.jpg" sorts before "C.jpg", which a plain byte
// comparison would reverse.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Returns -1 when the built-in picture cannot be located or is not a regular file; the error_code
// overload keeps filesystem errors from throwing.
int CImageFile::InitialiseSelf(const Rect&) {
    std::error_code error;
    if (GetFSpFromApp(kDefaultPicture, &fDefault) != 0 ||
        !std::filesystem::is_regular_file(fDefault, error))
        return -1;
    fCurrent = fDefault;
    fOptions.selector = image_options_t::kDefault;
    return 0;
}

int CImageFile::SetVideoSettings(const image_options_t& options) {
    if (!Initialised())
        return -1;
    fOptions = options;
    fDrawn = false;
    fWatermark = true;
    if (fOptions.selector == image_options_t::kFile) {
        fCurrent = fOptions.file;
        // An empty path still selects kFile but turns the watermark off; DrawImage then has
        // nothing to draw and falls back to the built-in picture.
        if (fCurrent.empty())
            fWatermark = false;
    } else if (fOptions.selector == image_options_t::kFolder) {
        // An empty folder path leaves fCurrent and the old slide list as they were.
        if (!fOptions.folder.empty())
            InitialiseSlideShow();
    } else {
        fCurrent = fDefault;
        fWatermark = false;
    }
    return 0;
}

std::vector<std::string> CImageFile::TakeUnreadable() {
    // Empties the list, so the next call returns only failures since this one; a picture that
    // fails on several turns appears several times.
    return std::exchange(fUnreadable, {});
}

bool CImageFile::DrawCurrent() {
    Erase(fBackground, kWhite);
    if (!fCurrent.empty() && Tools().DrawImageFile(fCurrent, *this, true))
        return true;
    // Failures of the built-in picture and of an empty path are not recorded.
    if (!fCurrent.empty() && fCurrent != fDefault)
        fUnreadable.push_back(fCurrent);
    return false;
}

void CImageFile::DrawImage() {
    bool drawn = DrawCurrent();
    // In a slide show a picture that cannot be drawn is passed over for the next one, once
    // round the folder at most.
    const bool slides = fOptions.selector == image_options_t::kFolder;
    // Counts from 1 because one attempt was already made: with 3 slides that all fail, two more
    // are tried before falling back.
    for (size_t tries = 1; !drawn && slides && tries < fSlides.size(); ++tries) {
        const bool found = FindNextSlide();
        Increment(1);
        drawn = found && DrawCurrent();
    }
    if (!drawn) {
        // The built-in picture instead, drawn on the next turn.
        fCurrent = fDefault;
        fWatermark = false;
        return;
    }
    fDrawn = true;
    if (fWatermark)
        DrawWatermark();
}

void CImageFile::SpendTimeSelf() {
    if (fOptions.selector == image_options_t::kFolder)
        SlideShow();
    bool drawnNow = false;
    if (!fDrawn) {
        DrawImage();
        drawnNow = fDrawn;
    }
    const int32_t seconds = fOptions.slideSeconds;
    // The hand-on interval is slideSeconds clamped to 0..2, and any value outside that range gives
    // 2: 30 gives 120 ticks, 1 gives 60, and -5 gives 120.
    const uint32_t k = seconds >= 0 && seconds <= 2 ? uint32_t(seconds) : 2;
    const uint32_t now = TickCount();
    // Unsigned subtraction keeps the elapsed time right across a TickCount wrap; a picture drawn
    // on this turn is handed on at once.
    if (drawnNow || now - fLastHandedOn > k * kTicksPerSecond) {
        HandleCurrentFrame();
        fLastHandedOn = now;
    }
}

void CImageFile::InitialiseSlideShow() {
    fSlides.clear();
    std::error_code error;
    // Every entry is listed, folders included, because FindNextSlide passes over folders later; an
    // error ends the listing and keeps what was found so far.
    for (std::filesystem::directory_iterator it(fOptions.folder, error), end; !error && it != end;
         it.increment(error))
        fSlides.push_back(it->path().string());
    std::sort(fSlides.begin(), fSlides.end(), LessIgnoringCase);
    fNextSlide = 0;
    // fSlideShown false lets the next SlideShow show the first entry without waiting an interval.
    fSlideShown = false;
}

void CImageFile::SlideShow() {
    if (fOptions.folder.empty() || fSlides.empty())
        return;
    // A negative slideSeconds gives 0 ticks, so the show moves on every turn.
    const uint32_t interval = uint32_t(std::max(0, fOptions.slideSeconds)) * kTicksPerSecond;
    if (fSlideShown && TickCount() - fSlideTick < interval)
        return;
    // When the entry is a folder, fSlideTick is not restamped, so the next turn tries the
    // following entry at once.
    FindNextSlide();
    Increment(1);
}

bool CImageFile::FindNextSlide() {
    if (fSlides.empty())
        return false;
    // Reads the entry at fNextSlide without moving the index; callers Increment afterwards.
    const std::string& item = fSlides[size_t(fNextSlide)];
    std::error_code error;
    // Links are followed; folders are passed over.
    if (std::filesystem::is_directory(item, error))
        return false;
    fCurrent = item;
    fWatermark = true;
    fDrawn = false;
    fSlideTick = TickCount();
    fSlideShown = true;
    return true;
}

void CImageFile::Increment(int step) {
    const int count = int(fSlides.size());
    if (count == 0)
        return;
    // A true modulo: a step of -2 in a folder of one item stays inside the list.
    fNextSlide = ((fNextSlide + step) % count + count) % count;
}

void CImageFile::Advance(int step) {
    if (step == 0 || fOptions.selector != image_options_t::kFolder)
        return;
    // fNextSlide is one past the slide shown, hence the step-1. Showing slide 2 of 5 with
    // fNextSlide 3, a step of -1 moves the index to 1, shows slide 1 and leaves 2 next; a step of
    // +1 shows slide 3.
    Increment(step - 1);
    FindNextSlide();
    Increment(1);
}
