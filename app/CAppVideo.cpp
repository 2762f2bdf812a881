/*
 * Owns the one local video source and rebuilds it through DoVideoSource whenever a choice changes:
 * kind, codec, scale, quality, image options, camera, or deleted settings. MakeSource tries the
 * camera, then the test pattern for the pattern override, else the still-picture source. Stored
 * choices come from CPref keys and video_settings. The source calls back through the private
 * IVideoSourceHost methods, which send frames to the conference's current session and hand
 * pictures to the registered views. A half-second periodic task reopens a hung camera and reports
 * pictures that could not be read.
 */
#include "app/CAppVideo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/OverlayStore.h"
#include "app/VideoSettingsStore.h"
#include "foundation/MacRoman.h"
#include "participants/CClientList.h"
#include "session/OpenContinue.h"
#include "session/engine/CConference.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"
#include "video/CImageFile.h"
#include "video/CPacedSource.h"
#include "video/CSeqGrabberQT7.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/V4l2Calls.h"
#include "video/pictures/CQtPictureTools.h"
#include "video/ui/CImageControl.h"

namespace {

constexpr const char* kCodecTypeKey = "kVidCodecType";
constexpr const char* kQualityKey = "kVidCodecQuality";
constexpr const char* kKindKey = "kVideoSourceType";
constexpr int kDefaultQualityItem = 3;
// How often the application looks for pictures that could not be shown.
constexpr double kIdleSeconds = 0.5;

// A missing value, or any stored type other than H.263 or AVC1, gives Motion JPEG.
uint32_t StoredCodecType() {
    int stored = 0;
    if (CPref::Read(kCodecTypeKey, &stored) != 0)
        return codec::kMjpa;
    const uint32_t type = uint32_t(stored);
    return type == codec::kH263 || type == codec::kAvc1 ? type : codec::kMjpa;
}

// The stored compressor settings, when they were made for `codecType`.
std::optional<CodecSettings> StoredCodecSettings(uint32_t codecType) {
    int stored = 0;
    // Settings kept without their codec cannot be known to fit the one used now.
    if (CPref::Read(kCodecTypeKey, &stored) != 0) {
        video_settings::DeleteCodecSettings();
        return std::nullopt;
    }
    std::optional<CodecSettings> settings = video_settings::LoadCodecSettings();
    if (settings && settings->codecType != codecType)
        return std::nullopt;
    return settings;
}

// kStill only when the stored number equals kStill; any other number gives kCamera.
CAppVideo::EKind StoredKind() {
    int kind = int(CAppVideo::EKind::kCamera);
    CPref::Read(kKindKey, &kind);
    return kind == int(CAppVideo::EKind::kStill) ? CAppVideo::EKind::kStill
                                                 : CAppVideo::EKind::kCamera;
}

int StoredQualityItem() {
    int item = kDefaultQualityItem;
    CPref::Read(kQualityKey, &item);
    return item;
}

}  // namespace

// Members start in declaration order, so fCodecType is set before StoredCodecSettings reads it for
// fCodecSettings. No source is made here; DoVideoSource makes it.
CAppVideo::CAppVideo(CConference& core, const IPreferences& preferences)
    : fCore(core),
      fPreferences(preferences),
      fCameraCalls(&SystemV4l2Calls()),
      fCameraName(video_settings::LoadCameraSettings()),
      fBackground(video_settings::LoadBackground().value_or(RGBColor{})),
      fKind(StoredKind()),
      fCodecType(StoredCodecType()),
      fCodecSettings(StoredCodecSettings(fCodecType)),
      fQuality(Menu2Quality(StoredQualityItem())) {}

// Stopping the periodic task first means no tick reaches a source that is being cleaned up.
CAppVideo::~CAppVideo() {
    DoStopRepeating();
    if (fSource)
        fSource->Cleanup();
}

// Null views and duplicates are ignored. RemoveView erases every copy.
void CAppVideo::AddView(ILocalPictureView* view) {
    if (view && std::find(fViews.begin(), fViews.end(), view) == fViews.end())
        fViews.push_back(view);
}

void CAppVideo::RemoveView(ILocalPictureView* view) {
    fViews.erase(std::remove(fViews.begin(), fViews.end(), view), fViews.end());
}

// H.263 and AVC1 use the 176×144 pane and Motion JPEG uses the 160×120 pane, both passed through
// PictureBounds with fScale. A failed camera falls through to the still picture. A failed pattern
// or still picture returns null with no further fallback.
CVideoSource* CAppVideo::MakeSource() {
    const bool h26x = fCodecType == codec::kH263 || fCodecType == codec::kAvc1;
    const Rect bounds = CVideoSource::PictureBounds(
        h26x ? kH26xPaneWidth : kMjpegPaneWidth, h26x ? kH26xPaneHeight : kMjpegPaneHeight, fScale);
    if (fOverride.empty() && !fImageOptions && fKind == EKind::kCamera) {
        if (CVideoSource* camera = MakeCamera(bounds))
            return camera;
    }
    if (fOverride == kPatternSource) {
        auto* source = new CPacedSource(*this, QtPictureTools());
        if (source->Initialise(bounds, fScale, fCodecType, fQuality) == 0)
            return source;
        source->Cleanup();
        source->RefDel();
        return nullptr;
    }
    auto* source = new CImageFile(*this, QtPictureTools());
    if (source->Initialise(bounds, fScale, fCodecType, fQuality) != 0) {
        source->Cleanup();
        source->RefDel();
        return nullptr;
    }
    source->SetBackground(fBackground);
    image_options_t options = fImageOptions.value_or(image_options_t{});
    std::error_code error;
    // Options chosen in this run come first. Without an override, the stored settings apply.
    // Otherwise the override path is used as a folder when it is a directory, and as a file in any
    // other case. A missing path makes is_directory report false through `error` instead of
    // throwing, so it is treated as a file.
    if (fImageOptions) {
        // Chosen in this run: it stands.
    } else if (fOverride.empty()) {
        options = video_settings::LoadImageSettings().value_or(image_options_t{});
    } else if (!fOverride.empty() && std::filesystem::is_directory(fOverride, error)) {
        options.selector = image_options_t::kFolder;
        options.folder = fOverride;
    } else if (!fOverride.empty()) {
        options.selector = image_options_t::kFile;
        options.file = fOverride;
    }
    source->SetVideoSettings(options);
    return source;
}

// Tries fCameraName first, then an empty name for the first camera found. When fCameraName is
// already empty, only one attempt is made. The error kept for the notice is the one from the first
// attempt.
CVideoSource* CAppVideo::MakeCamera(const Rect& bounds) {
    // The chosen camera, else (unplugged, say) the first one there is.
    std::string problem;
    for (const std::string& name : {fCameraName, std::string()}) {
        auto* camera = new CSeqGrabberQT7(*this, QtPictureTools(), *fCameraCalls, name);
        camera->SetControlReader(&CImageControl::GetControlValues);
        camera->SetFrameRate(fPreferences.GetMaxFrameRate());
        if (camera->Initialise(bounds, fScale, fCodecType, fQuality) == 0)
            return camera;
        if (problem.empty())
            problem = camera->GetError();
        camera->Cleanup();
        camera->RefDel();
        if (name.empty())
            break;
    }
    // Told once a run for the same problem: without a camera the still picture goes out.
    if (problem != fCameraProblemTold) {
        fCameraProblemTold = problem;
        Tell("No camera to send from (" + problem + "): the still picture is sent instead.");
    }
    return nullptr;
}

bool CAppVideo::IsCameraSource() const {
    return dynamic_cast<CSeqGrabberQT7*>(fSource.Get()) != nullptr;
}

void CAppVideo::SetKind(EKind kind) {
    fKind = kind;
    CPref::Write(kKindKey, int(kind));
    if (kind == EKind::kCamera)
        fImageOptions.reset();
    DoVideoSource();
}

// On failure, sending is turned off, the core is told to use its default source, and -1 is
// returned with the periodic task left stopped. On success, the frozen state, overlay dialog and
// preferences carry over to the new source before it starts. The session is then described and the
// periodic task restarted.
int CAppVideo::DoVideoSource() {
    DoStopRepeating();
    if (fSource)
        fSource->Cleanup();
    fSource = CRefHolder<CVideoSource>::Adopt(MakeSource());
    if (!fSource) {
        Tell("No video source could be made: the built-in picture is missing.");
        fSendVideo = false;
        fCore.SetSendMode(0);
        fCore.SetLocalSourceIsDefault(true);
        return -1;
    }
    fSource->SetQuality(fQuality);
    ApplyCodecSettings();
    fSource->SetOverlayDialog(fOverlayDialog);
    if (IsCameraSource())
        SetupVideoOverlay(false);
    PreferencesChanged();
    fSource->FreezeVideo(fFrozen);
    fSource->Start();
    fSource->CompressionControl(true);
    fCore.SetLocalSourceIsDefault(fSource->IsDefaultSource());
    fCore.SetSendMode(fSendVideo ? kSendModeVideo : 0);
    DescribeToSession();
    DoStartRepeating(kIdleSeconds);
    return 0;
}

// Choosing the same codec returns early and keeps the settings. Otherwise the settings are dropped
// in memory and in storage before the rebuild, so ApplyCodecSettings falls back to the new codec's
// defaults.
void CAppVideo::SetCodecType(uint32_t codecType) {
    if (codecType == fCodecType)
        return;
    fCodecType = codecType;
    CPref::Write(kCodecTypeKey, int(codecType));
    fCodecSettings.reset();
    video_settings::DeleteCodecSettings();
    DoVideoSource();
}

// Uses the user's settings, else the codec's defaults, else null. The pointer into `defaults` is
// used only during the SetCodec call.
void CAppVideo::ApplyCodecSettings() {
    const std::optional<CodecSettings> defaults = GetCodecDefaultSettings(fCodecType);
    const CodecSettings* settings = fCodecSettings ? &*fCodecSettings
                                    : defaults     ? &*defaults
                                                   : nullptr;
    fSource->SetCodec(fCodecType, fQuality, settings);
}

void CAppVideo::ResetVideoCodec() {
    fCodecSettings.reset();
    video_settings::DeleteCodecSettings();
    if (fSource)
        ApplyCodecSettings();
    DescribeToSession();
}

// Works on copies because the source's dialog may switch codecs. Nothing is stored unless the
// dialog returns 0 with settings.
bool CAppVideo::DoCompressorSettings(ICodecSettingsRunner& runner) {
    if (!fSource)
        return false;
    uint32_t codecType = fCodecType;
    std::optional<CodecSettings> settings = fCodecSettings;
    if (fSource->DoCompressorSettings(runner, codecType, fQuality, settings) != 0 || !settings)
        return false;
    fCodecSettings = settings;
    // The block is read back only beside the codec it was made for.
    CPref::Write(kCodecTypeKey, int(codecType));
    video_settings::StoreCodecSettings(*settings);
    if (codecType == fCodecType) {
        DescribeToSession();
        return true;
    }
    // Another codec needs its own compressor and picture size: the source is made again, and
    // the settings confirmed for it are applied there.
    fCodecType = codecType;
    DoVideoSource();
    return true;
}

// Compared exactly; only a different scale rebuilds the source.
void CAppVideo::SetScale(double scale) {
    if (scale == fScale)
        return;
    fScale = scale;
    DoVideoSource();
}

// Rebuilds the source even when the item is unchanged.
void CAppVideo::SetQualityItem(int item) {
    CPref::Write(kQualityKey, item);
    fQuality = Menu2Quality(item);
    DoVideoSource();
}

// Sending needs a source. Both the core and any live session get the new mode.
void CAppVideo::SendVideo(bool send) {
    fSendVideo = send && fSource;
    fCore.SetSendMode(fSendVideo ? kSendModeVideo : 0);
    if (CConnection* session = fCore.Session())
        session->SetSendMode(fSendVideo ? kSendModeVideo : 0);
}

bool CAppVideo::ShowsLocalFrameRate() const {
    return fPreferences.GetShowLocalFrameRate();
}

// Each condition must hold: the user sends, the source runs unpaused and compressing, a session
// exists and is connected, and at least one viewer is counted.
bool CAppVideo::IsSendingNow() const {
    CConnection* session = fCore.Session();
    return fSendVideo && fSource && !fSource->IsStopped() && !fSource->IsPaused() &&
           fSource->IsCompressing() && session && fCore.IsConnected() &&
           session->Roster().CountViewers() > 0;
}

void CAppVideo::FreezeVideo(bool freeze) {
    fFrozen = freeze;
    if (fSource)
        fSource->FreezeVideo(freeze);
}

void CAppVideo::SlideAdvance(int step) {
    if (auto* still = dynamic_cast<CImageFile*>(fSource.Get()))
        still->Advance(step);
}

// Drops only the pattern override, so a still picture is made. Any other override stays, but
// MakeSource puts fImageOptions ahead of it.
void CAppVideo::SetImageOptions(const image_options_t& options) {
    fImageOptions = options;
    if (fOverride == kPatternSource)
        fOverride.clear();
    DoVideoSource();
}

// Overlay settings are read from and saved to both the property-list store and the legacy
// preferences. When not interactive, the stored settings are applied as they are.
bool CAppVideo::SetupVideoOverlay(bool interactive) {
    if (!IsCameraSource())
        return false;
    CPreferences legacy;
    OverlayData_t settings = LoadOverlayData(CPref::Store(), legacy);
    if (interactive) {
        if (!fOverlayEditor || !fOverlayEditor(settings))
            return false;
        SaveOverlayData(CPref::Store(), legacy, settings);
    }
    // The dialog may have run long enough for the camera to be opened again.
    if (!IsCameraSource())
        return false;
    fSource->MakeOverlay(settings.overlay_file, settings.overlay_size, settings.overlay_position);
    fSource->SetOverlay(settings.overlay_weight, settings.overlay_enabled);
    return true;
}

void CAppVideo::SetOverlayDialog(IOverlayPreview* dialog) {
    fOverlayDialog = dialog;
    if (fSource)
        fSource->SetOverlayDialog(dialog);
}

// fBackground is set before SetImageOptions rebuilds the source, so MakeSource gives the new still
// picture the new colour.
void CAppVideo::ChangeImageSettings(const image_options_t& options, RGBColor background) {
    video_settings::StoreImageSettings(options);
    video_settings::StoreBackground(background);
    fBackground = background;
    SetImageOptions(options);
}

// A live still source reports what it shows. Otherwise the value comes from this run's choice,
// then the stored settings.
image_options_t CAppVideo::GetImageOptions() const {
    if (const auto* still = dynamic_cast<const CImageFile*>(fSource.Get()))
        return still->GetVideoSettings();
    return fImageOptions ? *fImageOptions
                         : video_settings::LoadImageSettings().value_or(image_options_t{});
}

// Only the settings of the source in use are deleted. After a camera reset, the empty name selects
// the first camera found.
void CAppVideo::DeleteVideoPrefs() {
    if (IsCameraSource()) {
        video_settings::DeleteCameraSettings();
        fCameraName.clear();
    } else {
        video_settings::DeleteImageSettings();
        fImageOptions.reset();
    }
    DoVideoSource();
}

std::vector<std::string> CAppVideo::ListCameras() const {
    return CV4l2Capture::ListCameras(*fCameraCalls);
}

void CAppVideo::ChangeCameraSettings(const std::string& cameraName) {
    video_settings::StoreCameraSettings(cameraName);
    fCameraName = cameraName;
    DoVideoSource();
}

// Does nothing without a source. DoVideoSource calls it on every rebuild, so a new source always
// gets the current preferences.
void CAppVideo::PreferencesChanged() {
    if (!fSource)
        return;
    fSource->SetFrameRate(fPreferences.GetMaxFrameRate());
    fSource->SetBanner(fPreferences.GetUseVideoBanner(),
                       MacRomanToUtf8(fPreferences.GetVidBannerText()));
    fSource->SetShowFlag(fPreferences.GetShowFlag());
    fSource->SetCountryFlag(fPreferences.GetFlagName());
}

// The session gets the send mode and description before it starts, and the source's compression is
// turned back on.
void CAppVideo::SessionCreated(CConnection& session) {
    session.SetSendMode(fSendVideo && fSource ? kSendModeVideo : 0);
    DescribeToSession();
    if (fSource)
        fSource->CompressionControl(true);
}

void CAppVideo::SessionClosing() {
    if (fSource)
        fSource->CompressionControl(false);
}

// Height is passed before width, and the codec is read from the source rather than from
// fCodecType. CodecChange follows every description, including the all-zero one used when there is
// no source.
void CAppVideo::DescribeToSession() {
    CConnection* session = fCore.Session();
    if (!session)
        return;
    if (!fSource) {
        session->SetVideoDescription(0, 0, 0);
    } else {
        const Rect bounds = fSource->GetGWBounds();
        session->SetVideoDescription(uint16_t(bounds.Height()), uint16_t(bounds.Width()),
                                     codec2fourcc(fSource->GetCodecType()));
    }
    session->CodecChange();
}

// A hung camera triggers a rebuild, and the tick ends there. Unreadable pictures are reported only
// for a still source, one notice per file taken.
void CAppVideo::DoSpendTime() {
    if (fSource && fSource->IsCameraHung()) {
        Tell("The camera stopped sending pictures: it is opened again.");
        fCameraProblemTold.clear();
        DoVideoSource();
        return;
    }
    auto* still = dynamic_cast<CImageFile*>(fSource.Get());
    if (!still)
        return;
    for (const std::string& file : still->TakeUnreadable())
        Tell("The picture " + file + " cannot be shown: it is skipped.");
}

// Every notice goes to stderr, and also to the handler when one is set.
void CAppVideo::Tell(const std::string& text) {
    std::fprintf(stderr, "zorvi: %s\n", text.c_str());
    std::fflush(stderr);
    if (fNotice)
        fNotice(text);
}

// Tied to fSendVideo, so the source sees no session while the user is not sending.
bool CAppVideo::HasSession() {
    return fSendVideo && fCore.IsConnected();
}

bool CAppVideo::HasViewers() {
    CConnection* session = fCore.Session();
    return session && session->Roster().CountViewers() > 0;
}

bool CAppVideo::FrameQueueIsFull() {
    CConnection* session = fCore.Session();
    return session && fSendVideo && session->FrameQueueIsFull();
}

// Returns 0 when there is no session or sending is off.
int CAppVideo::SendFrame(const uint8_t* data, uint32_t size, bool key) {
    CConnection* session = fCore.Session();
    return session && fSendVideo ? session->SendFrame(data, size, key) : 0;
}

// Preview pictures are prepared by CImageControl before any view receives them.
void CAppVideo::LocalPictureReady(CGWorld& picture, bool preview) {
    if (preview)
        CImageControl::SetupFrame(picture);
    for (ILocalPictureView* view : fViews)
        view->LocalPictureReady(picture, preview);
}
