#include "video/YuvToArgb.h"

#include "video/Pixel.h"

namespace {

// The BT.601 studio-range products in 16.16 fixed point. Every intermediate stays within
// 32 bits, and the shifted sums stay within -384..639, so clamping here gives exactly what
// the former table lookups gave, while the loop below has no lookups and vectorises.
constexpr int32_t kY = 76309, kYOffset = 1220944;
constexpr int32_t kCrR = 104597, kCrROffset = 13388416;
constexpr int32_t kCbG = 25675, kCbGOffset = 3286400;
constexpr int32_t kCrG = 53279, kCrGOffset = 6819712;
constexpr int32_t kCbB = 132201, kCbBOffset = 16921728;

inline uint32_t Clamp8(int32_t value) {
    return uint32_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline uint32_t ConvertPixel(int32_t luma, int32_t red, int32_t green, int32_t blue) {
    const int32_t y = kY * luma - kYOffset;
    return Clamp8((y + red) >> 16) << 16 | Clamp8((y - green) >> 16) << 8 |
           Clamp8((y + blue) >> 16);
}

// One row of `pairs` pixel pairs sharing their chroma samples. Built for AVX2 as well where
// the compiler can pick the variant at load time; the generic variant still uses SSE2.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
ZORVI_PIXEL_LOOP void
ConvertRow(const uint8_t* __restrict luma, const uint8_t* __restrict cb,
           const uint8_t* __restrict cr, uint32_t* __restrict out, int pairs) {
    for (int i = 0; i < pairs; ++i) {
        const int32_t u = cb[i];
        const int32_t v = cr[i];
        const int32_t red = kCrR * v - kCrROffset;
        const int32_t green = (kCbG * u - kCbGOffset) + (kCrG * v - kCrGOffset);
        const int32_t blue = kCbB * u - kCbBOffset;
        out[2 * i] = ConvertPixel(luma[2 * i], red, green, blue);
        out[2 * i + 1] = ConvertPixel(luma[2 * i + 1], red, green, blue);
    }
}

}  // namespace

ZORVI_PIXEL_LOOP void yuv422toargb(const YuvPlanes& picture, uint32_t* destination, int rowBytes,
                                   int width, int height) {
    const int pairs = width / 2;
    for (int r = 0; r < height; ++r) {
        const uint8_t* luma = picture.data[0] + r * picture.stride[0];
        const uint8_t* cb = picture.data[1] + r * picture.stride[1];
        const uint8_t* cr = picture.data[2] + r * picture.stride[2];
        uint32_t* out =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination) + r * rowBytes);
        ConvertRow(luma, cb, cr, out, pairs);
        if (width % 2 != 0) {
            // An odd last pixel converts alone, never writing past the row.
            const int32_t u = cb[pairs];
            const int32_t v = cr[pairs];
            out[width - 1] = ConvertPixel(luma[width - 1], kCrR * v - kCrROffset,
                                          (kCbG * u - kCbGOffset) + (kCrG * v - kCrGOffset),
                                          kCbB * u - kCbBOffset);
        }
    }
}
