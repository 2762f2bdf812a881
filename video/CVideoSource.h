#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/CPeriodical.h"
#include "foundation/CRefHolder.h"
#include "video/CGWorld.h"
#include "video/CImageCompression.h"

class CRate;
class ICodecSettingsRunner;
class IOverlayPreview;
class IPictureTools;
class IVideoSourceHost;

// The local picture and everything that happens to each new one before it leaves: pacing,
// decorations (banner, country flag, overlay, watermark), brightness, compression only while
// someone watches and the session can take a frame, and the previews. A concrete source (the
// camera, a still picture or slide show, the test pattern) keeps the picture filled and calls
// HandleCurrentFrame for each new one.
//
// Its compressor holds a reference to the picture, so the owner calls Cleanup() before
// dropping its own reference. Main thread only.
class CVideoSource : public CGWorld, public CPeriodical, private IFrameSender {
public:
    static constexpr int kInitialQuality = 256;
    static constexpr double kInitialMaxFrameRate = 30.0;
    // A frozen picture goes again this often, so viewers keep receiving it.
    static constexpr uint32_t kFrozenResendTicks = 600;
    static constexpr int kWatermarkSide = 24;
    static constexpr int kFlagWidth = 48;
    static constexpr int kFlagHeight = 24;

    struct counters_t {
        int sent = 0;            // frames the session queued
        int unwatched = 0;       // frames not compressed: nobody watches
        int skipped = 0;         // frames not compressed: the session could take none
        int failed = 0;          // the compressor failed
        uint64_t bytes = 0;      // bytes of the frames the session queued
        int64_t busyMicros = 0;  // time spent decorating, compressing and handing over
    };

    // Both outlive the source.
    CVideoSource(IVideoSourceHost& host, IPictureTools& tools);
    ~CVideoSource() override;

    // The picture of a pane `paneWidth` × `paneHeight` at `scale` (0.5 to 4).
    static Rect PictureBounds(int paneWidth, int paneHeight, double scale);
    // The 4:3 band of `bounds` every decoration keeps to: the full width, centred vertically.
    static Rect FourByThreeArea(const Rect& bounds);

    // Builds the picture of `bounds`, the watermark and the compressor for `codecType` at
    // `quality`; `scale` sizes the banner text. The concrete source's answer.
    int Initialise(const Rect& bounds, double scale, uint32_t codecType, int quality);

    int Start();  // -1 when already started
    int Stop();   // -1 when already stopped
    void Pause(bool pause);
    void StartLocalVid() { fLocalPreview = true; }
    void StopLocalVid() { fLocalPreview = false; }

    void SetQuality(int quality);
    // The most frames per second; the idle task runs twice a frame period, at least every
    // tenth of a second.
    void SetFrameRate(double rate);
    double GetFrameRate() const { return fMeasuredRate; }
    double GetMaxFrameRate() const { return fMaxFrameRate; }
    void SetBrightness(int percent) { fBrightness = percent; }
    int GetBrightness() const { return fBrightness; }
    void FreezeVideo(bool freeze);

    // The banner text (UTF-8) drawn on every picture while `on` and not empty.
    void SetBanner(bool on, const std::string& text);
    void SetShowFlag(bool show) { fShowFlag = show; }
    // Extended mode leaves the watermark off.
    void SetExtendedMode(bool on) { fExtendedMode = on; }
    // The flag picture "Contents:Resources:Flags:" + `name` (a region folder and a file, with
    // ':' between); -1 without a name or file, and the source has no flag then.
    int SetCountryFlag(const std::string& name);
    void DisposeCountryFlag() { fFlag.Reset(); }
    bool HasCountryFlag() const { return static_cast<bool>(fFlag); }

    void SetOverlay(uint32_t weight, bool enabled);
    // The overlay picture from `file`: the picture's size halved `sizeStep` − 1 times, at
    // the place `positionCode` names. -1 when the file cannot be drawn.
    int MakeOverlay(const std::string& file, int sizeStep, int positionCode);
    // While the overlay dialog is open (not null, kept by the caller until it is taken back
    // with null) it is shown every picture and the overlay is not drawn.
    void SetOverlayDialog(IOverlayPreview* dialog) { fOverlayDialog = dialog; }
    bool HasOverlay() const { return static_cast<bool>(fOverlay); }
    bool IsOverlayEnabled() const { return fOverlayEnabled; }

    // Starts (on) or ends (off) the compressor; frames leave only while it runs, and
    // IsCompressing says whether it does.
    void CompressionControl(bool on);
    bool IsCompressing() const { return fCompressing; }
    // A compressor for `codecType` (a new one when the type changes) at `quality`, with
    // `settings` applied when given.
    int SetCodec(uint32_t codecType, int quality, const CodecSettings* settings);
    // The compressor's settings dialog through `runner`, starting from `settings` (a preset
    // for `codecType` at `quality` without one). On confirmation `settings` and `codecType`
    // hold what the user chose and 0 comes back; otherwise both are left as they were.
    int DoCompressorSettings(ICodecSettingsRunner& runner, uint32_t& codecType, int quality,
                             std::optional<CodecSettings>& settings);
    uint32_t GetCodecType() const;
    std::string GetVidDescription() const;
    CImageCompression* Compressor() const { return fCompressor.Get(); }
    Rect GetGWBounds() const { return Bounds(); }

    bool IsFrozenVid() const { return fFrozen; }
    bool IsPaused() const { return fPaused; }
    bool IsStopped() const { return fStopped; }
    bool IsCameraHung() const { return fCameraHung; }
    const counters_t& GetCounters() const { return fCounters; }
    // What leaves, smoothed over the last seconds: frames the session took per second, their
    // bytes per second, and the share of time spent decorating and compressing (0 to 1).
    double GetSentFrameRate() const;
    double GetDataRate() const;
    double GetProcessingShare() const;

    // Kilobits per second the session may spend on video; the base has no use for it.
    virtual int SetDataRate(int /*kbps*/) { return 0; }
    // The built-in placeholder picture: nobody needs to be asked for video then.
    virtual bool IsDefaultSource() const { return false; }

    // A new picture is in place: decorate, compress and hand it over, show it.
    void HandleCurrentFrame();
    // 0 when nothing was sent or the session took the frame, -1 when it could not (the frame
    // is then not shown either), else the compressor's error or the session's answer.
    int CompressAndSend();
    // Stops the idle task and the compressor and lets go of every picture the source holds.
    void Cleanup();

    void DoSpendTime() override;

protected:
    // The concrete source's turn in the idle task: renew the picture when a new one is due.
    virtual void SpendTimeSelf() {}
    virtual int InitialiseSelf(const Rect& /*bounds*/) { return 0; }
    virtual void SetFrameRateSelf(double /*rate*/) {}
    virtual int PauseSelf(bool /*pause*/) { return 0; }
    virtual int StopSelf() { return 0; }
    virtual int StartSelf() { return 0; }

    void DrawCountryFlag();
    void DrawOverlay();
    void DrawWatermark();
    void SetCameraHung(bool hung) { fCameraHung = hung; }
    IVideoSourceHost& Host() { return fHost; }
    IPictureTools& Tools() { return fTools; }

private:
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override;
    void AddVidBanner();
    void FeedRateMeter();

    IVideoSourceHost& fHost;
    IPictureTools& fTools;
    CRefHolder<CImageCompression> fCompressor;
    bool fCompressing = false;
    int fQuality = kInitialQuality;
    double fScale = 1.0;

    bool fStopped = true;
    bool fPaused = false;
    bool fFrozen = false;
    std::optional<uint32_t> fLastFrozenSend;
    bool fLocalPreview = true;
    bool fCameraHung = false;

    int32_t fFrameCount = 0;
    CRefHolder<CRate> fRateMeter;
    CRefHolder<CRate> fSentMeter;
    CRefHolder<CRate> fByteMeter;
    CRefHolder<CRate> fBusyMeter;  // fed with microseconds
    uint32_t fLastRateSample = 0;
    double fMeasuredRate = 0;
    double fMaxFrameRate = kInitialMaxFrameRate;
    int fBrightness = 0;

    bool fBannerOn = false;
    std::string fBannerText;
    bool fShowFlag = false;
    bool fExtendedMode = false;
    CRefHolder<CGWorld> fWatermark;
    CRefHolder<CGWorld> fFlag;
    CRefHolder<CGWorld> fOverlay;
    uint32_t fOverlayWeight = 255;
    bool fOverlayEnabled = false;
    Point fOverlayPosition;
    int fOverlaySizeStep = 0;
    IOverlayPreview* fOverlayDialog = nullptr;

    // Set by SendFrame while the compressor's frame reaches the session.
    bool fSessionAnswered = false;
    counters_t fCounters;
};
