/*
 * Implements the offscreen picture. Owned pixels come from MakeGWorld, which releases any old
 * image, allocates rows packed at 4 bytes per pixel and fills them with the key colour. The
 * wrapping constructor only points at the caller's memory. A set fBase is what marks an image as
 * present, so Release and every failed setup clear it. CopyBits scales one rectangle into another
 * by nearest-neighbour sampling after clipping.
 */
#include "video/CGWorld.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "video/PixelOps.h"

CGWorld::CGWorld() = default;

CGWorld::CGWorld(const Rect& bounds) {
    InitGWorld(bounds);
}

CGWorld::CGWorld(const Rect& bounds, uint32_t* baseAddress, int rowBytes)
    : fBounds(bounds), fRowBytes(rowBytes), fBase(baseAddress) {
    // Any unusable argument leaves the object empty rather than half set; rows shorter than four
    // bytes per pixel are refused.
    if (!baseAddress || bounds.Width() <= 0 || bounds.Height() <= 0 ||
        rowBytes < 4 * bounds.Width()) {
        fBase = nullptr;
        fRowBytes = 0;
        fBounds = Rect{};
    }
}

CGWorld::~CGWorld() = default;

int CGWorld::InitGWorld(const Rect& bounds) {
    // MakeGWorld's 1 for a failed allocation and its -1 for empty bounds both come back as -1.
    return MakeGWorld(bounds, *this) == 0 ? 0 : -1;
}

void CGWorld::Release() {
    fBase = nullptr;
    fRowBytes = 0;
    fBounds = Rect{};
    fPixels.reset();
}

int MakeGWorld(const Rect& bounds, CGWorld& image) {
    image.Release();
    const int width = bounds.Width();
    const int height = bounds.Height();
    if (width <= 0 || height <= 0)
        return -1;
    // The image stays released on either failure, because Release ran first.
    try {
        // Filled with the key colour at once below.
        image.fPixels = std::make_unique_for_overwrite<uint32_t[]>(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return 1;  // the pixels cannot be had
    }
    image.fBounds = bounds;
    image.fRowBytes = width * 4;
    image.fBase = image.fPixels.get();
    EraseGWorld(image, kKeyBlue, kWhite);
    return 0;
}

ZORVI_PIXEL_LOOP void EraseGWorld(CGWorld& image, RGBColor back, RGBColor /*fore*/) {
    if (!image.Initialised())
        return;
    // Only the back colour is used; each 16-bit component keeps its high byte, so 0xFFFF becomes
    // 0xFF.
    const uint32_t fill = pixel::Make(0, back.red >> 8, back.green >> 8, back.blue >> 8);
    const int width = image.Width();
    const int height = image.Height();
    if (height <= 0 || width <= 0)
        return;
    // One row by hand, the others copied from it.
    uint32_t* first = image.Row(0);
    for (int x = 0; x < width; ++x)
        first[x] = fill;
    for (int y = 1; y < height; ++y)
        std::memcpy(image.Row(y), first, size_t(width) * sizeof(uint32_t));
}

uint32_t* GetARGBPixel(const CGWorld& image, int x, int y) {
    if (!image.Initialised())
        return nullptr;
    const Rect b = image.Bounds();
    auto* base = reinterpret_cast<uint8_t*>(image.GetBaseAddress());
    // Callers keep x and y inside the image, as nothing here checks them. The byte offset is (y +
    // top) rows plus (left + x) words: with rowBytes 640, bounds at 0,0, x 3 and y 2 it is 1280 +
    // 12 = 1292.
    return reinterpret_cast<uint32_t*>(base + (y + b.top) * image.GetRowBytes() + b.left * 4 +
                                       x * 4);
}

void CGWorld::Erase(RGBColor back, RGBColor fore) {
    EraseGWorld(*this, back, fore);
}

// The qualified call in the body reaches the free DrawTransparent, not this member.
void CGWorld::DrawTransparent(const CGWorld& source, Point point, uint32_t weight) {
    ::DrawTransparent(source, *this, point, weight);
}

void CGWorld::SetBrightness(int percent) {
    SetGWorldBrightness(*this, percent);
}

void CGWorld::ChangeColors(int hue, int saturation, int lightness) {
    ChangeGWorldColors(*this, hue, saturation, lightness);
}

namespace {

// Intersects a rectangle given in an image's own coordinates with the image's bounds and
// returns it relative to the top-left pixel.
Rect ClipToImage(const CGWorld& image, const Rect& r) {
    const Rect b = image.Bounds();
    // Bounds {0,0,100,200} and r {-10,50,40,300} give top 0, left 50, bottom 40, right 200; an
    // empty Rect has width 0, which makes CopyBits stop.
    const int top = std::max<int>(r.top, b.top) - b.top;
    const int left = std::max<int>(r.left, b.left) - b.left;
    const int bottom = std::min<int>(r.bottom, b.bottom) - b.top;
    const int right = std::min<int>(r.right, b.right) - b.left;
    if (bottom <= top || right <= left)
        return Rect{};
    return MakeRect(top, left, bottom, right);
}

}  // namespace

void CGWorld::CopyBits(CGWorld& destination, const Rect& sourceRect, const Rect& destRect) const {
    if (!Initialised() || !destination.Initialised())
        return;
    const Rect src = ClipToImage(*this, sourceRect);
    if (src.Width() <= 0 || destRect.Width() <= 0 || destRect.Height() <= 0)
        return;
    const Rect dstBounds = destination.Bounds();
    const int64_t dw = destRect.Width();
    const int64_t dh = destRect.Height();
    // Nearest-neighbour mapping from every destination pixel inside both rectangles back to
    // the source rectangle, so the destination is never written outside its bounds.
    const int yFrom = std::max<int>(destRect.top, dstBounds.top);
    const int yTo = std::min<int>(destRect.bottom, dstBounds.bottom);
    const int xFrom = std::max<int>(destRect.left, dstBounds.left);
    const int xTo = std::min<int>(destRect.right, dstBounds.right);
    for (int y = yFrom; y < yTo; ++y) {
        // Rows map back proportionally: for a 100-row source drawn into 50 rows, destination row
        // 10 reads source row 20. Because y - destRect.top lies in [0, dh), sy stays inside the
        // clipped source.
        const int sy = src.top + int((y - destRect.top) * int64_t(src.Height()) / dh);
        const uint32_t* sourceRow = Row(sy);
        // destRect is in the destination's coordinates, so its bounds' top and left are subtracted
        // to index the pixel memory.
        uint32_t* destRow = destination.Row(y - dstBounds.top);
        for (int x = xFrom; x < xTo; ++x) {
            const int sx = src.left + int((x - destRect.left) * int64_t(src.Width()) / dw);
            destRow[x - dstBounds.left] = sourceRow[sx];
        }
    }
}

void CGWorld::CopyImage(CGWorld& destination, const Rect& destRect) const {
    // The whole image is the source rectangle, scaled to destRect.
    CopyBits(destination, Bounds(), destRect);
}

void CGWorld::Copy(const CGWorld& source, const Rect& sourceRect) {
    // The roles swap: this image is the destination and its whole bounds the target rectangle.
    source.CopyBits(*this, sourceRect, Bounds());
}
