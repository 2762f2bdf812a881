/*
 * Hands out 90 kHz stamps on a 3003-unit grid, each with its distance from the previous stamp as
 * its duration.
 */
#include "video/CFrameStamper.h"

#include "foundation/CClock.h"

CFrameStamper::Stamp CFrameStamper::Next() {
    const int64_t now = NowMicros();
    int64_t stamp;
    if (!fStarted) {
        fStarted = true;
        fFirstMicros = now;
        stamp = kSlot;
    } else {
        const int64_t elapsed = now - fFirstMicros;
        // Whole seconds and the remainder are scaled apart. Worked example: 100000 µs gives 9000,
        // which is slot 2, so the stamp is 9009.
        const int64_t e = elapsed / 1'000'000 * 90000 + elapsed % 1'000'000 * 9 / 100;
        stamp = e / kSlot * kSlot + kSlot;
    }
    if (stamp <= fLastStored)
        stamp = fLastStored + kSlot;
    fLastStored = stamp;
    Stamp result{stamp, stamp - fLastHandedOut};
    fLastHandedOut = stamp;
    return result;
}
