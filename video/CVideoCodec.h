#pragma once

#include <cstddef>
#include <cstdint>

#include "video/CGWorld.h"

// A participant's decoder, which is also its picture: Begin makes the picture at the announced
// size, Decompress draws one frame into it.
class CVideoCodec : public CGWorld {
public:
    explicit CVideoCodec(uint32_t code) : fCode(code) {}

    // Creates the picture (filled with the key colour) and starts the decoder; 0 on success.
    int16_t Begin(int height, int width);
    bool Started() const { return Initialised(); }
    int GetHeight() const { return fHeight; }
    int GetWidth() const { return fWidth; }
    uint32_t GetCode() const { return fCode; }
    void ApplyColourSettings(int hue, int saturation, int lightness) {
        ChangeColors(hue, saturation, lightness);
    }

    // 0 on success (also when the frame produced no picture yet), non-zero on failure.
    virtual int Decompress(const uint8_t* data, size_t length) = 0;

protected:
    virtual int16_t BeginSelf() = 0;

private:
    uint32_t fCode;
    int fHeight = 0;
    int fWidth = 0;
};
