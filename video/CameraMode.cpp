/*
 * Chooses a camera capture mode from what a device offers, and works out which part of a camera
 * frame fills a picture. ChooseCameraMode checks every size of every format with Nearer, breaks
 * ties with Rank, and then picks a frame rate at the winning size with ChooseRate. Formats outside
 * kConverted still take part, but they lose ties and are reported as delivered in YUV 4:2:0.
 */
#include "video/CameraMode.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Our order of preference: formats libswscale reads straight from the buffer first.
constexpr uint32_t kConverted[] = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_NV12,
                                   V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_RGB24,  V4L2_PIX_FMT_BGR24};

// Gives the index in kConverted, so YUYV is 0 and BGR24 is 5; any format not listed ranks 6, after
// all of them.
int Rank(uint32_t pixelFormat) {
    const auto* found = std::find(std::begin(kConverted), std::end(kConverted), pixelFormat);
    return found == std::end(kConverted) ? int(std::size(kConverted))
                                         : int(found - std::begin(kConverted));
}

bool Covers(const offered_size_t& size, int width, int height) {
    return size.width >= width && size.height >= height;
}

// True when `a` is nearer the wish than `b`.
bool Nearer(const offered_size_t& a, const offered_size_t& b, int width, int height) {
    const bool aCovers = Covers(a, width, height);
    const bool bCovers = Covers(b, width, height);
    // A size that covers the wish beats one that falls short. Among covering sizes the smaller
    // area wins, and among short ones the larger wins. For a 640×480 wish, 800×600 beats 1280×720,
    // and 320×240 beats 160×120.
    if (aCovers != bCovers)
        return aCovers;
    const int64_t aArea = int64_t(a.width) * a.height;
    const int64_t bArea = int64_t(b.width) * b.height;
    return aCovers ? aArea < bArea : aArea > bArea;
}

double ChooseRate(const std::vector<double>& rates, double wanted) {
    if (rates.empty())
        return 0;
    // 0 marks that no rate has been found yet. With rates 15, 30 and 60, a wish of 25 gives 30 and
    // a wish of 90 gives the fastest, 60.
    double best = 0;
    for (double rate : rates)
        if (rate >= wanted && (best == 0 || rate < best))
            best = rate;
    return best > 0 ? best : *std::max_element(rates.begin(), rates.end());
}

}  // namespace

bool IsConvertedFormat(uint32_t pixelFormat) {
    return Rank(pixelFormat) < int(std::size(kConverted));
}

std::optional<camera_mode_t> ChooseCameraMode(const std::vector<offered_format_t>& offered,
                                              int width, int height, double rate) {
    const offered_format_t* bestFormat = nullptr;
    const offered_size_t* bestSize = nullptr;
    for (const offered_format_t& format : offered) {
        for (const offered_size_t& size : format.sizes) {
            if (size.width <= 0 || size.height <= 0)
                continue;
            // On a tie, where neither size is nearer, the lower rank wins; on equal rank the size
            // seen first stays.
            const bool better = !bestSize || Nearer(size, *bestSize, width, height) ||
                                (!Nearer(*bestSize, size, width, height) &&
                                 Rank(format.pixelFormat) < Rank(bestFormat->pixelFormat));
            if (better) {
                bestFormat = &format;
                bestSize = &size;
            }
        }
    }
    if (!bestSize)
        return std::nullopt;
    // A format not converted here is delivered by libv4l2 as planar YUV 4:2:0.
    const uint32_t delivered =
        IsConvertedFormat(bestFormat->pixelFormat) ? bestFormat->pixelFormat : V4L2_PIX_FMT_YUV420;
    return camera_mode_t{delivered, bestSize->width, bestSize->height,
                         ChooseRate(bestSize->rates, rate)};
}

Rect CameraSourceRect(int a, int b, int pictureWidth, int pictureHeight, double zoom, int pan,
                      int tilt) {
    const int64_t W = pictureWidth;
    const int64_t H = pictureHeight;
    if (a <= 0 || b <= 0 || W <= 0 || H <= 0)
        return Rect{};
    int64_t w;
    int64_t h;
    // When the frame is narrower than the picture's shape, its full width is used and its height
    // is cut to match. A 640×480 frame for a 320×180 picture gives 640×360, centred at top 60,
    // left 0.
    if (int64_t(a) * H < int64_t(b) * W) {
        h = int64_t(a) * H / W;
        w = std::min<int64_t>(W * h / H, a);
    } else {
        h = b;
        w = int64_t(b) * W / H;
    }
    int64_t p = 100;
    int64_t q = 100;
    // A zoom of 1 or less keeps the full rectangle centred and ignores pan and tilt. A zoom of 2
    // halves both sides, and pan 100 then puts the rectangle at the right edge.
    if (zoom > 1) {
        w = int64_t(std::floor(double(w) / zoom));
        h = int64_t(std::floor(double(h) / zoom));
        p = std::clamp(pan, -100, 100) + 100;
        q = 100 - std::clamp(tilt, -100, 100);
    }
    const int64_t left = p * (a - w) / 200;
    const int64_t top = q * (b - h) / 200;
    return MakeRect(int(top), int(left), int(top + h), int(left + w));
}
