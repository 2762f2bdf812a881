#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CPeriodical.h"
#include "foundation/CRefHolder.h"
#include "video/CImageFile.h"
#include "video/CodecSettings.h"
#include "video/ILocalVideo.h"
#include "video/IVideoSourceHost.h"
#include "video/OverlayData.h"

class CConference;
class CConnection;
class CGWorld;
class CVideoSource;
class IOverlayPreview;
class ICodecSettingsRunner;
class IV4l2Calls;
class IPreferences;

// The application's own video: one local source at a time (a still picture or slide show,
// the test pattern), built from the settings or the command line, living independently of
// the connection. While a session exists and the user sends video, the source's frames go to
// it; our records describe the picture. Main thread only.
class CAppVideo : private IVideoSourceHost, public ILocalVideo, public CPeriodical {
public:
    // What --video-source asks for instead of the stored choice.
    static constexpr const char* kPatternSource = "pattern";
    // The picture pane's size for Motion JPEG and for the H.263/H.264 codecs.
    static constexpr int kMjpegPaneWidth = 160, kMjpegPaneHeight = 120;
    static constexpr int kH26xPaneWidth = 176, kH26xPaneHeight = 144;

    // Both outlive this object.
    CAppVideo(CConference& core, const IPreferences& preferences);
    ~CAppVideo() override;
    CAppVideo(const CAppVideo&) = delete;
    CAppVideo& operator=(const CAppVideo&) = delete;

    // The kinds of source the user picks between.
    enum class EKind { kCamera = 1, kStill = 2 };

    // "pattern", a picture file or a folder of pictures; empty: the stored choice.
    void SetSourceOverride(std::string source) { fOverride = std::move(source); }
    // Where notices for the user go (UTF-8): a picture that could not be shown, say.
    void SetNoticeHandler(std::function<void(const std::string&)> handler) {
        fNotice = std::move(handler);
    }
    // The camera's device calls (the system's unless a test gives others; kept by the caller).
    void SetCameraCalls(IV4l2Calls& calls) { fCameraCalls = &calls; }
    // Camera or still picture; the source is built again. The camera falls back to the still.
    void SetKind(EKind kind);
    EKind GetKind() const { return fKind; }
    // What the source in use is (a camera that failed shows the still picture).
    bool IsCameraSource() const;
    void AddView(ILocalPictureView* view) override;
    void RemoveView(ILocalPictureView* view) override;

    // Builds the source again with the current choices; 0, or -1 when none could be made.
    int DoVideoSource();
    CVideoSource* Source() const { return fSource.Get(); }
    // The codec ('mjpa', 'h263', 'avc1') and the size pop-up's scale (0.5 to 4). Another
    // codec forgets the compressor settings made for the last one.
    void SetCodecType(uint32_t codecType);
    uint32_t GetCodecType() const { return fCodecType; }
    void SetScale(double scale);
    double GetScale() const { return fScale; }
    void SetQualityItem(int item);
    // The compressor settings the user confirmed (kept for the next start), none for the
    // codec's defaults.
    const std::optional<CodecSettings>& GetCodecSettings() const { return fCodecSettings; }
    // Forgets them: the compressor goes back to the codec's defaults.
    void ResetVideoCodec();
    // The compressor's settings dialog through `runner`; what the user confirms is kept and
    // applied (another codec makes the source again). False when nothing changed.
    bool DoCompressorSettings(ICodecSettingsRunner& runner);

    // The user's send-video and freeze commands.
    void SendVideo(bool send);
    bool IsSendingVideo() const override { return fSendVideo; }
    // The user wants the local frame rate shown (a preference).
    bool ShowsLocalFrameRate() const;
    // Frames leave now: the user sends, a session is up, someone watches, the source runs.
    bool IsSendingNow() const;
    void FreezeVideo(bool freeze);
    bool IsFrozen() const override { return fFrozen; }
    void SlideAdvance(int step);
    // What the still-picture source shows (the built-in picture, a file, a folder's slides);
    // it is built again to show it.
    void SetImageOptions(const image_options_t& options);
    // The user's choice of still picture and background colour: kept for the next start, and
    // the source shows it now.
    void ChangeImageSettings(const image_options_t& options, RGBColor background);
    // What the still picture shows now (the stored choice before the source is made).
    image_options_t GetImageOptions() const;
    RGBColor GetBackground() const { return fBackground; }
    // The stored settings of the source in use are forgotten and the source made again with
    // the defaults.
    void DeleteVideoPrefs();
    // The cameras there are now, and the one chosen (empty: the first one found); a change is
    // kept for the next start and the source made again.
    std::vector<std::string> ListCameras() const;
    const std::string& GetCameraName() const { return fCameraName; }
    void ChangeCameraSettings(const std::string& cameraName);

    // The conference's session is made (before it starts) and about to close.
    void SessionCreated(CConnection& session);
    void SessionClosing();

    // The stored overlay laid over the camera's pictures; `interactive` lets the user edit it
    // first (the overlay editor), and OK stores it. False without a camera or on cancel.
    bool SetupVideoOverlay(bool interactive);
    // Runs the overlay dialog on the settings; true when the user confirmed.
    void SetOverlayEditor(std::function<bool(OverlayData_t&)> editor) {
        fOverlayEditor = std::move(editor);
    }
    // The overlay dialog while it is open (null when it closes): every source shows it its
    // pictures and leaves the overlay off meanwhile.
    void SetOverlayDialog(IOverlayPreview* dialog);

    // The preferences changed: the frame rate, banner and flag follow.
    void PreferencesChanged();

    void DoSpendTime() override;

private:
    // IVideoSourceHost
    bool HasSession() override;
    bool HasViewers() override;
    bool FrameQueueIsFull() override;
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override;
    void LocalPictureReady(CGWorld& picture, bool preview) override;

    CVideoSource* MakeSource();
    CVideoSource* MakeCamera(const Rect& bounds);
    void DescribeToSession();
    void ApplyCodecSettings();
    void Tell(const std::string& text);

    CConference& fCore;
    const IPreferences& fPreferences;
    std::string fOverride;
    std::optional<image_options_t> fImageOptions;  // chosen in this run
    std::function<void(const std::string&)> fNotice;
    std::vector<ILocalPictureView*> fViews;
    IV4l2Calls* fCameraCalls;
    std::string fCameraName;
    RGBColor fBackground;
    EKind fKind;
    std::string fCameraProblemTold;  // the last camera problem the user was told, this run
    CRefHolder<CVideoSource> fSource;
    uint32_t fCodecType;
    std::optional<CodecSettings> fCodecSettings;
    double fScale = 1.0;
    int fQuality;
    bool fSendVideo = true;
    bool fFrozen = false;
    std::function<bool(OverlayData_t&)> fOverlayEditor;
    IOverlayPreview* fOverlayDialog = nullptr;
};
