#include "video/YuvToArgb.h"

#include <algorithm>

#include "video/Pixel.h"

namespace {

struct ConversionTables {
    int32_t y[256];
    int32_t crR[256];
    int32_t cbG[256];
    int32_t crG[256];
    int32_t cbB[256];
    uint8_t clamp[1024];  // index = value + 384, covering -384..639

    ConversionTables() {
        for (int v = 0; v < 256; ++v) {
            y[v] = 76309 * v - 1220944;
            crR[v] = 104597 * v - 13388416;
            cbG[v] = 25675 * v - 3286400;
            crG[v] = 53279 * v - 6819712;
            cbB[v] = 132201 * v - 16921728;
        }
        for (int i = 0; i < 1024; ++i)
            clamp[i] = uint8_t(std::clamp(i - 384, 0, 255));
    }
};

const ConversionTables& Tables() {
    static const ConversionTables tables;
    return tables;
}

inline uint32_t ConvertPixel(const ConversionTables& t, uint8_t luma, int32_t red, int32_t green,
                             int32_t blue) {
    const int32_t y = t.y[luma];
    return pixel::Make(0, t.clamp[((y + red) >> 16) + 384], t.clamp[((y - green) >> 16) + 384],
                       t.clamp[((y + blue) >> 16) + 384]);
}

}  // namespace

void yuv422toargb(const YuvPlanes& picture, uint32_t* destination, int rowBytes, int width,
                  int height) {
    const ConversionTables& t = Tables();
    for (int r = 0; r < height; ++r) {
        const uint8_t* luma = picture.data[0] + r * picture.stride[0];
        const uint8_t* cb = picture.data[1] + r * picture.stride[1];
        const uint8_t* cr = picture.data[2] + r * picture.stride[2];
        uint32_t* out =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination) + r * rowBytes);
        for (int x = 0; x < width; x += 2) {
            const uint8_t u = cb[x / 2];
            const uint8_t v = cr[x / 2];
            const int32_t red = t.crR[v];
            const int32_t green = t.cbG[u] + t.crG[v];
            const int32_t blue = t.cbB[u];
            out[x] = ConvertPixel(t, luma[x], red, green, blue);
            if (x + 1 < width)
                out[x + 1] = ConvertPixel(t, luma[x + 1], red, green, blue);
        }
    }
}
