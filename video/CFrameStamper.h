#pragma once

#include <cstdint>

// Time stamps of the session compressor in units of 1/90000 s, on a grid of 3003 (29.97 frames
// per second): the first frame gets 3003, a later one the slot after the time elapsed since
// the first, and never less than 3003 after the stamp before it.
class CFrameStamper {
public:
    struct Stamp {
        int64_t time = 0;
        int64_t duration = 0;
    };
    static constexpr int64_t kSlot = 3003;

    // Reads the process clock (foundation/CClock.h).
    Stamp Next();
    void Reset() { *this = CFrameStamper(); }

private:
    bool fStarted = false;
    int64_t fFirstMicros = 0;
    int64_t fLastStored = 0;
    int64_t fLastHandedOut = 0;
};
