#pragma once

#include <cstdint>

class CVideoCodec;

// Builds a participant's decoder (created, not started) for a described wire code.
class IVideoDecoderFactory {
public:
    virtual ~IVideoDecoderFactory() = default;
    // Null when no decoder exists for the code; the caller owns the one reference.
    virtual CVideoCodec* CreateDecoder(uint32_t wireCode) = 0;
};

// 'MJPG'/'mjpg' → the library decoder; 'VX1K'/'vx1k' → the general decoder for 'h263';
// 'AVC1'/'avc1' → the general decoder for 'avc1'; any other code libavcodec can decode → the
// general decoder for that code; anything else → none (never a default decoder).
class CVideoDecoderFactory : public IVideoDecoderFactory {
public:
    CVideoCodec* CreateDecoder(uint32_t wireCode) override;
};
