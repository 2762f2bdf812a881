#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CReference.h"
#include "video/Pixel.h"

// A 16-bit rectangle; images made here have top = left = 0.
struct Rect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

inline Rect MakeRect(int top, int left, int bottom, int right) {
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// A point as callers pass it: vertical, horizontal.
struct Point {
    int16_t v = 0;
    int16_t h = 0;
};

// The packed form: vertical coordinate in the low 16 bits, horizontal in the high 16 bits.
inline Point PointFromPacked(uint32_t packed) {
    return Point{int16_t(packed & 0xFFFF), int16_t(packed >> 16)};
}

// A colour with 16-bit components.
struct RGBColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

inline constexpr RGBColor kKeyBlue{0, 0, 0xFFFF};
inline constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// A reference-counted 32-bit offscreen picture. Pixels are native-order words 0xAARRGGBB, so a
// QImage (Format_RGB32 / ARGB32) can wrap GetBaseAddress() and GetRowBytes() without copying.
// Every operation on an object without an image does nothing and reports a neutral value.
class CGWorld : public CReference {
public:
    CGWorld();
    explicit CGWorld(const Rect& bounds);
    // Wraps pixel memory someone else owns (kept alive by the caller for this object's life).
    CGWorld(const Rect& bounds, uint32_t* baseAddress, int rowBytes);
    ~CGWorld() override;

    // Releases any previous image and makes a new one filled with the key colour.
    int InitGWorld(const Rect& bounds);
    void Release();

    bool Initialised() const { return fBase != nullptr; }
    int GetRowBytes() const { return fBase ? fRowBytes : -1; }
    uint32_t* GetBaseAddress() const { return fBase; }
    void GetBounds(Rect& bounds) const { bounds = fBase ? fBounds : Rect{}; }
    Rect Bounds() const { return fBase ? fBounds : Rect{}; }
    int Width() const { return Bounds().Width(); }
    int Height() const { return Bounds().Height(); }

    // Row y counted from the top of the image (no bounds check: callers loop inside Height()).
    uint32_t* Row(int y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(fBase) + y * fRowBytes);
    }

    void Erase(RGBColor back, RGBColor fore);
    void DrawTransparent(const CGWorld& source, Point point, uint32_t weight);
    void SetBrightness(int percent);
    void ChangeColors(int hue, int saturation, int lightness);

    // Copies `sourceRect` of this image into `destRect` of `destination`, scaling; both
    // rectangles are clipped to their images, so nothing is written outside the destination.
    void CopyBits(CGWorld& destination, const Rect& sourceRect, const Rect& destRect) const;
    void CopyImage(CGWorld& destination, const Rect& destRect) const;
    // Copies `sourceRect` of `source` into the whole of this image, scaling.
    void Copy(const CGWorld& source, const Rect& sourceRect);

private:
    friend int MakeGWorld(const Rect& bounds, CGWorld& image);

    Rect fBounds;
    int fRowBytes = 0;
    uint32_t* fBase = nullptr;
    std::unique_ptr<uint32_t[]> fPixels;  // null when the memory is wrapped
};

int MakeGWorld(const Rect& bounds, CGWorld& image);
void EraseGWorld(CGWorld& image, RGBColor back, RGBColor fore);
uint32_t* GetARGBPixel(const CGWorld& image, int x, int y);
