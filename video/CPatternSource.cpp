/*
 * On each turn the pacer accepts, draws the test pattern for the next frame index, decorates it
 * and hands it on. StartSelf resets the pacer.
 */
#include "video/CPatternSource.h"

#include "foundation/CClock.h"
#include "video/PictureFile.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

int CPatternSource::StartSelf() {
    fPacer.Reset();
    return 0;
}

void CPatternSource::SpendTimeSelf() {
    if (!fPacer.Accept(NowMicros(), kMicrosPerSecond, GetMaxFrameRate()))
        return;
    DrawTestPattern(*this, fFrameIndex++);
    DrawCountryFlag();
    DrawOverlay();
    HandleCurrentFrame();
}
