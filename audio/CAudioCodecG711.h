#pragma once

#include <cstdint>

#include "audio/CAudioCodec.h"

// The law of a G.711 codec.
enum g711_t : int {
    kG711Alaw = 1000,
    kG711Ulaw = 1001,
};

// G.711 in 30 ms steps: 240 samples become 240 bytes, one frame per datagram.
class CAudioCodecG711 : public CAudioCodec {
public:
    static constexpr int kFrameSamples = 240;

    CAudioCodecG711(int mode, g711_t law);
    ~CAudioCodecG711() override;

    g711_t GetLaw() const { return fLaw; }

protected:
    int OpenSelf() override { return 0; }
    int CloseSelf() override { return 0; }
    int EncodeSelf() override;
    int DecodeSelf() override;

private:
    const g711_t fLaw;
    uint8_t (*fEncode)(int16_t);
    int16_t (*fDecode)(uint8_t);
};
