/*
 * Runs the shared path every local picture takes. The idle task feeds four rate meters and asks
 * the concrete source for a picture, or re-handles a frozen one. HandleCurrentFrame paces, draws
 * the banner and brightness, compresses through CompressAndSend and shows the result. The
 * compressor hands each compressed frame back through SendFrame, which passes it to the host and
 * counts the answer. Decorations and the compressor are built by Initialise and the Set/Make
 * methods and let go in Cleanup.
 */
#include "video/CVideoSource.h"

#include <algorithm>
#include <cmath>

#include "foundation/Bundle.h"
#include "foundation/CClock.h"
#include "foundation/CRate.h"
#include "video/IOverlayPreview.h"
#include "video/IPictureTools.h"
#include "video/IVideoSourceHost.h"
#include "video/OverlayData.h"

namespace {

constexpr const char* kWatermarkResource = "Contents:Resources:Icons:zorvi-24.png";
constexpr const char* kFlagFolder = "Contents:Resources:Flags:";
// Weights are the picture's own share out of 255.
constexpr uint32_t kFlagWeight = 100;
constexpr uint32_t kWatermarkWeight = 144;
// The rate meter's smoothing, and how low a frozen picture's rate must fall before it is
// processed again.
constexpr int kRateSamples = 5;
constexpr double kFrozenRate = 0.1;

}  // namespace

// The meters are built here and never replaced, so the rate getters and FeedRateMeter use them
// without a null check.
CVideoSource::CVideoSource(IVideoSourceHost& host, IPictureTools& tools)
    : fHost(host),
      fTools(tools),
      fRateMeter(CRefHolder<CRate>::Adopt(new CRate(kRateSamples))),
      fSentMeter(CRefHolder<CRate>::Adopt(new CRate(kRateSamples))),
      fByteMeter(CRefHolder<CRate>::Adopt(new CRate(kRateSamples))),
      fBusyMeter(CRefHolder<CRate>::Adopt(new CRate(kRateSamples))) {}

// Stopping the idle task first keeps DoSpendTime from running while the object is torn down.
CVideoSource::~CVideoSource() {
    DoStopRepeating();
}

// Rounds half up: a 321 × 240 pane at scale 1.5 gives 482 × 360.
Rect CVideoSource::PictureBounds(int paneWidth, int paneHeight, double scale) {
    const int width = int(std::floor(paneWidth * scale + 0.5));
    const int height = int(std::floor(paneHeight * scale + 0.5));
    return MakeRect(0, 0, height, width);
}

// The band is three quarters of the width, centred on the vertical middle. Bounds 480 wide and
// 0..480 tall give height 360 and top 240 − 180 = 60, so the band runs from 60 to 420.
Rect CVideoSource::FourByThreeArea(const Rect& bounds) {
    const int width = bounds.Width();
    const int height = 120 * width / 160;
    const int top = (bounds.top + bounds.bottom) / 2 - height / 2;
    return MakeRect(top, bounds.left, top + height, bounds.right);
}

// The picture comes first, and when it fails nothing else is built. The compressor gets this
// source twice: as its picture and as the IFrameSender whose SendFrame receives each compressed
// frame.
int CVideoSource::Initialise(const Rect& bounds, double scale, uint32_t codecType, int quality) {
    fScale = scale;
    if (InitGWorld(bounds) != 0)
        return -1;
    fWatermark =
        CRefHolder<CGWorld>::Adopt(new CGWorld(MakeRect(0, 0, kWatermarkSide, kWatermarkSide)));
    std::string icon;
    // No icon, no watermark: the pictures still go.
    if (GetFSpFromApp(kWatermarkResource, &icon) != 0 ||
        !fTools.DrawImageFile(icon, *fWatermark, false))
        fWatermark.Reset();
    fQuality = quality;
    fCompressor = CRefHolder<CImageCompression>::Adopt(CreateImageCompression(codecType));
    fCompressor->Initialise(this, this, quality);
    fCompressor->SetQuality(quality);
    return InitialiseSelf(bounds);
}

// The source counts as started even when StartSelf fails; its status is only passed back.
int CVideoSource::Start() {
    if (!fStopped)
        return -1;
    const int status = StartSelf();
    fStopped = false;
    return status;
}

int CVideoSource::Stop() {
    if (fStopped)
        return -1;
    StopSelf();
    fStopped = true;
    return 0;
}

void CVideoSource::Pause(bool pause) {
    fPaused = pause;
    PauseSelf(pause);
}

void CVideoSource::SetQuality(int quality) {
    fQuality = quality;
    if (fCompressor)
        fCompressor->SetQuality(quality);
}

// The idle period is half a frame, capped at 0.1 s: 30 fps gives 1/60 ≈ 0.017 s, and 2 fps gives
// 0.25 s, capped to 0.1. A rate of 0 or below is ignored.
void CVideoSource::SetFrameRate(double rate) {
    if (rate <= 0)
        return;
    fMaxFrameRate = rate;
    DoStopRepeating();
    SetFrameRateSelf(rate);
    DoStartRepeating(std::min(0.1, 1.0 / (2.0 * fMaxFrameRate)));
}

void CVideoSource::FreezeVideo(bool freeze) {
    fFrozen = freeze;
    // Forgetting the last send lets the first frozen picture go at once.
    fLastFrozenSend.reset();
}

void CVideoSource::SetBanner(bool on, const std::string& text) {
    fBannerOn = on;
    fBannerText = text;
}

int CVideoSource::SetCountryFlag(const std::string& name) {
    // The old flag goes first, so any failure below leaves the source without one.
    fFlag.Reset();
    if (name.empty())
        return -1;
    std::string file;
    if (GetFSpFromApp((kFlagFolder + name).c_str(), &file) != 0)
        return -1;
    auto flag = CRefHolder<CGWorld>::Adopt(new CGWorld(MakeRect(0, 0, kFlagHeight, kFlagWidth)));
    if (!fTools.DrawImageFile(file, *flag, false))
        return -1;
    fFlag = std::move(flag);
    return 0;
}

void CVideoSource::SetOverlay(uint32_t weight, bool enabled) {
    fOverlayWeight = weight;
    fOverlayEnabled = enabled;
}

int CVideoSource::MakeOverlay(const std::string& file, int sizeStep, int positionCode) {
    fOverlay.Reset();
    // The size step is kept even when no overlay is made, and the old overlay is gone either way.
    fOverlaySizeStep = sizeStep;
    const Rect area = SetOverlayRect(sizeStep, MakeRect(0, 0, Height(), Width()));
    if (file.empty() || area.Width() <= 0 || area.Height() <= 0)
        return -1;
    // A new picture starts in the key colour, so what the file leaves uncovered stays clear.
    auto overlay = CRefHolder<CGWorld>::Adopt(new CGWorld(area));
    if (!fTools.DrawImageFile(file, *overlay, true))
        return -1;
    fOverlay = std::move(overlay);
    fOverlayPosition = GetOverlayPosition(positionCode, area, Bounds());
    return 0;
}

// No compressor always means not compressing. Otherwise only a change of state calls Begin or End,
// so repeated calls do nothing.
void CVideoSource::CompressionControl(bool on) {
    if (!fCompressor) {
        fCompressing = false;
    } else if (on && !fCompressing) {
        // A compressor that does not start sends nothing; IsCompressing tells.
        fCompressing = fCompressor->Begin() == 0;
    } else if (!on && fCompressing) {
        fCompressor->End();
        fCompressing = false;
    }
}

int CVideoSource::SetCodec(uint32_t codecType, int quality, const CodecSettings* settings) {
    if (!Initialised())
        return -1;
    // A different type replaces the compressor. The earlier compressing state is restored on the
    // new one, which must start again through Begin.
    if (!fCompressor || fCompressor->GetCodecType() != codecType) {
        const bool compressing = fCompressing;
        CompressionControl(false);
        if (fCompressor)
            fCompressor->Close();
        (void)fCompressor.Release();
        fCompressor = CRefHolder<CImageCompression>::Adopt(CreateImageCompression(codecType));
        fCompressor->Initialise(this, this, quality);
        fCompressor->SetQuality(quality);
        CompressionControl(compressing);
    } else {
        SetQuality(quality);
    }
    fQuality = quality;
    // Settings go to whichever compressor is now in place.
    return settings ? fCompressor->ApplySettings(settings) : 0;
}

int CVideoSource::DoCompressorSettings(ICodecSettingsRunner& runner, uint32_t& codecType,
                                       int quality, std::optional<CodecSettings>& settings) {
    if (!fCompressor)
        return -1;
    // On a copy, so a cancelled or failed dialog leaves the caller's block alone.
    uint32_t chosenType = codecType;
    std::optional<CodecSettings> chosen = settings;
    // The runner is set only around the dialog, so the compressor keeps no pointer to it
    // afterwards.
    fCompressor->SetSettingsRunner(&runner);
    const int result = fCompressor->DoCodecSettings(chosenType, quality, chosen);
    fCompressor->SetSettingsRunner(nullptr);
    if (result != 0)
        return result;
    codecType = chosenType;
    settings = chosen;
    return 0;
}

uint32_t CVideoSource::GetCodecType() const {
    return fCompressor ? fCompressor->GetCodecType() : 0;
}

std::string CVideoSource::GetVidDescription() const {
    return fCompressor ? fCompressor->GetDescription() : std::string();
}

void CVideoSource::FeedRateMeter() {
    const uint32_t now = TickCount();
    // Unsigned subtraction survives TickCount wrapping; a sample is taken only once more than one
    // tick has passed.
    if (now - fLastRateSample <= 1)
        return;
    fLastRateSample = now;
    fRateMeter->SetValue(fFrameCount);
    // The meters take the difference modulo 2^32, so counters that wrap still give rates.
    fSentMeter->SetValue(fCounters.sent);
    fByteMeter->SetValue(int32_t(uint32_t(fCounters.bytes)));
    fBusyMeter->SetValue(int32_t(uint32_t(uint64_t(fCounters.busyMicros))));
}

double CVideoSource::GetSentFrameRate() const {
    return fSentMeter->GetRate();
}

double CVideoSource::GetDataRate() const {
    return fByteMeter->GetRate();
}

double CVideoSource::GetProcessingShare() const {
    // The busy meter counts microseconds per second, so dividing by a million gives a share: 250
    // 000 µs/s is 0.25.
    return fBusyMeter->GetRate() / 1e6;
}

void CVideoSource::DoSpendTime() {
    // Meters are fed before the pause and stop checks, so they keep sampling while no pictures are
    // handled.
    FeedRateMeter();
    if (fPaused || fStopped)
        return;
    // A frozen picture is not renewed; it is only handed on again.
    if (fFrozen)
        HandleCurrentFrame();
    else
        SpendTimeSelf();
}

void CVideoSource::HandleCurrentFrame() {
    fMeasuredRate = fRateMeter->GetRate();
    // Pacing lets a picture through only while the shown rate is at most the maximum, and a frozen
    // one only once that rate has fallen to 0.1 per second or less. fFrameCount rises only for
    // pictures shown in the local preview, so the rate counts just those.
    if ((fFrozen && fMeasuredRate > kFrozenRate) || fMeasuredRate > fMaxFrameRate)
        return;
    const int64_t start = NowMicros();
    AddVidBanner();
    // Brightness applies to new pictures only, because a frozen picture is the same one each time.
    if (!fFrozen && fBrightness != 0)
        CGWorld::SetBrightness(fBrightness);
    // Without a session nothing counts as dropped. A dropped frame still adds its busy time but is
    // neither shown nor counted.
    const bool dropped = fHost.HasSession() && CompressAndSend() < 0;
    fCounters.busyMicros += NowMicros() - start;
    if (dropped)
        return;
    if (fOverlayDialog)
        fOverlayDialog->DrawFrame(*this);
    fHost.LocalPictureReady(*this, fLocalPreview);
    if (fLocalPreview)
        ++fFrameCount;
}

// The checks run in order: pause, frozen resend interval, session, compressor running, viewers,
// queue. The frozen timestamp moves even when a later check sends nothing. Only a full queue
// returns −1, which makes HandleCurrentFrame drop the picture.
int CVideoSource::CompressAndSend() {
    if (fPaused)
        return 0;
    if (fFrozen) {
        const uint32_t now = TickCount();
        if (fLastFrozenSend && now - *fLastFrozenSend < kFrozenResendTicks)
            return 0;
        fLastFrozenSend = now;
    }
    if (!fHost.HasSession() || !fCompressing || !fCompressor)
        return 0;
    if (!fHost.HasViewers()) {
        ++fCounters.unwatched;
        return 0;
    }
    if (fHost.FrameQueueIsFull()) {
        ++fCounters.skipped;
        return -1;
    }
    // Cleared before compressing, so a failure the session already counted in SendFrame is not
    // counted again as failed.
    fSessionAnswered = false;
    const int result = fCompressor->DoCompress();
    if (result != 0 && !fSessionAnswered)
        ++fCounters.failed;
    return result;
}

int CVideoSource::SendFrame(const uint8_t* data, uint32_t size, bool key) {
    // Marks that the session answered: 0 means queued, 1 means nobody watched, and anything else
    // means the frame was skipped.
    fSessionAnswered = true;
    const int result = fHost.SendFrame(data, size, key);
    if (result == 0) {
        ++fCounters.sent;
        fCounters.bytes += size;
    } else if (result == 1)
        ++fCounters.unwatched;
    else
        ++fCounters.skipped;
    return result;
}

void CVideoSource::AddVidBanner() {
    if (!fBannerOn || fBannerText.empty())
        return;
    const Rect area = FourByThreeArea(Bounds());
    // Text size and inset follow the scale: at 2.0 the text is 20 and sits 4 above the band's
    // bottom and 4 in from its left.
    const int inset = int(2 * fScale);
    fTools.DrawText(*this, fBannerText, int(fScale * 10),
                    Point{int16_t(area.bottom - inset), int16_t(area.left + inset)});
}

void CVideoSource::DrawCountryFlag() {
    if (!fShowFlag || !fFlag)
        return;
    const Rect area = FourByThreeArea(Bounds());
    // The flag sits 2 in from the band's top-left corner, not the picture's.
    DrawTransparent(*fFlag, Point{int16_t(area.top + 2), int16_t(area.left + 2)}, kFlagWeight);
}

void CVideoSource::DrawOverlay() {
    // While the overlay dialog is open it shows the overlay itself, so the overlay is not drawn
    // here.
    if (!fOverlayEnabled || fOverlayDialog || !fOverlay)
        return;
    DrawTransparent(*fOverlay, fOverlayPosition, fOverlayWeight);
    // An overlay over the whole picture would hide the watermark.
    if (fOverlaySizeStep == 1)
        DrawWatermark();
}

void CVideoSource::DrawWatermark() {
    // Extended mode or a missing icon leaves the watermark off; otherwise it goes at a fixed point
    // whatever the picture size.
    if (fExtendedMode || !fWatermark)
        return;
    DrawTransparent(*fWatermark, Point{8, 0}, kWatermarkWeight);
}

void CVideoSource::Cleanup() {
    // The idle task stops before the compressor, so no frame is compressed while the compressor is
    // being closed.
    DoStopRepeating();
    CompressionControl(false);
    if (fCompressor)
        fCompressor->Close();
    // Close dropped the compressor's own reference; ours goes with it.
    (void)fCompressor.Release();
    fWatermark.Reset();
    fOverlay.Reset();
    fFlag.Reset();
}
