// A video decoder for roster tests that keeps each frame it is given, whole, instead of
// decoding it, and a factory that hands them out and remembers which codes were asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "video/CVideoCodec.h"
#include "video/VideoDecoderFactory.h"

class CKeptFrames : public CVideoCodec {
public:
    using Bytes = std::vector<uint8_t>;
    CKeptFrames(uint32_t code, std::vector<Bytes>& frames) : CVideoCodec(code), fFrames(frames) {}
    int Decompress(const uint8_t* data, size_t length) override {
        fFrames.emplace_back(data, data + length);
        return 0;
    }

protected:
    int16_t BeginSelf() override { return 0; }

private:
    std::vector<Bytes>& fFrames;
};

class CKeptFramesFactory : public IVideoDecoderFactory {
public:
    CVideoCodec* CreateDecoder(uint32_t code) override {
        codes.push_back(code);
        return new CKeptFrames(code, frames);
    }
    std::vector<uint32_t> codes;
    std::vector<CKeptFrames::Bytes> frames;
};
