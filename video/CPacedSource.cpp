/*
 * Each turn draws a new picture only when the frame pacer accepts the current time, then decorates
 * it and hands it on. The picture is a copy of the stored still, or the test pattern when no still
 * is set.
 */
#include "video/CPacedSource.h"

#include "foundation/CClock.h"
#include "video/IPictureTools.h"
#include "video/PictureFile.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

bool CPacedSource::SetStillFile(const std::string& path) {
    // Draws into a fresh world first, so a failure leaves the previous still, or the pattern, in
    // place.
    auto still = CRefHolder<CGWorld>::Adopt(new CGWorld(Bounds()));
    if (!still->Initialised() || !Tools().DrawImageFile(path, *still, false))
        return false;
    fStill = std::move(still);
    return true;
}

int CPacedSource::StartSelf() {
    fPacer.Reset();
    return 0;
}

void CPacedSource::SpendTimeSelf() {
    if (!fPacer.Accept(NowMicros(), kMicrosPerSecond, GetMaxFrameRate()))
        return;
    if (fStill)
        fStill->CopyImage(*this, Bounds());
    else
        DrawTestPattern(*this, fFrameIndex);
    ++fFrameIndex;
    DrawCountryFlag();
    DrawOverlay();
    HandleCurrentFrame();
}
