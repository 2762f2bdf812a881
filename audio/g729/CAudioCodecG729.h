#pragma once

#include <sys/types.h>

#include <cstdint>

#include "audio/CAudioCodec.h"
#include "audio/g729/CG729Bits.h"
#include "audio/g729/CG729Companion.h"

// G.729A at 8 kbit/s through a companion program: while open, an encoding codec runs voxpack
// and a decoding one voxunpack (from the bundle's helper folder), one 10 ms frame at a time.
// An encoder sends its 10-byte frames eight to a datagram (80 ms). A companion that is
// missing, hangs or ends costs frames, never the client.
class CAudioCodecG729 : public CAudioCodec {
public:
    static constexpr int kFrameSamples = CG729Companion::kFrameSamples;
    static constexpr int kFrameBytes = CG729Bits::kPackedBytes;
    static constexpr int kFramesPerDatagram = 8;

    explicit CAudioCodecG729(int mode, int timeoutMs = CG729Companion::kDefaultTimeoutMs,
                             int exitGraceMs = CG729Companion::kDefaultExitGraceMs);
    ~CAudioCodecG729() override;

    // Cuts short a transfer the worker is waiting on before stopping it, so closing never
    // waits for a companion that does not answer.
    int Close() override;

    // Starts the companion at a bundle path: 0, or -1 when it is missing or cannot be started.
    int StartHelper(const char* pathInBundle);

    static void SetBit(uint8_t* bytes, int index) { CG729Bits::SetBit(bytes, index); }
    static int GetBit(const uint8_t* bytes, int index) { return CG729Bits::GetBit(bytes, index); }

    // The running companion's process id, or -1.
    pid_t GetHelperPid() const { return fCompanion.GetPid(); }

protected:
    int OpenSelf() override;
    int CloseSelf() override;
    int EncodeSelf() override;
    int DecodeSelf() override;

private:
    CG729Companion fCompanion;
    int fFrameCounter = 0;  // frames transmitted since the last flush, 0..7
};
