/*
 * Captures camera frames through CV4l2Capture and turns them into the picture. Each SpendTimeSelf
 * reads the controls and polls for at most one frame. It reports a hang when the device is gone or
 * silent too long. Otherwise the pacer thins frames by capture time, and frames are skipped while
 * the host's queue is full. CopyFrame crops the frame to the cached source rectangle and scales it
 * with libswscale into the picture's pixels; the picture is then decorated and handed on.
 */
#include "video/CSeqGrabberQT7.h"

#include <linux/videodev2.h>

#include <cstdio>

extern "C" {
#include <libswscale/swscale.h>
}

#include "foundation/CClock.h"
#include "foundation/TimeUtils.h"
#include "video/IVideoSourceHost.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

// Maps the device's pixel format to the libswscale input format; any other format gives
// AV_PIX_FMT_NONE, and CopyFrame then draws nothing.
AVPixelFormat AvFormat(uint32_t pixelFormat) {
    switch (pixelFormat) {
        case V4L2_PIX_FMT_YUYV:
            return AV_PIX_FMT_YUYV422;
        case V4L2_PIX_FMT_UYVY:
            return AV_PIX_FMT_UYVY422;
        case V4L2_PIX_FMT_YUV420:
            return AV_PIX_FMT_YUV420P;
        case V4L2_PIX_FMT_NV12:
            return AV_PIX_FMT_NV12;
        case V4L2_PIX_FMT_RGB24:
            return AV_PIX_FMT_RGB24;
        case V4L2_PIX_FMT_BGR24:
            return AV_PIX_FMT_BGR24;
        default:
            return AV_PIX_FMT_NONE;
    }
}

}  // namespace

CSeqGrabberQT7::CSeqGrabberQT7(IVideoSourceHost& host, IPictureTools& tools, IV4l2Calls& calls,
                               std::string deviceName)
    : CVideoSource(host, tools), fCapture(calls), fDeviceName(std::move(deviceName)) {}

CSeqGrabberQT7::~CSeqGrabberQT7() {
    sws_freeContext(fScaler);
}

int CSeqGrabberQT7::InitialiseSelf(const Rect& bounds) {
    // Opens the device at the picture's size and maximum rate, keeping the reason for any failure
    // for GetError; on success it starts capturing, and the hang timer starts now.
    fError = fCapture.Open(fDeviceName, bounds.Width(), bounds.Height(), GetMaxFrameRate());
    if (!fError.empty())
        return -1;
    fLastFrameTick = TickCount();
    return Start();
}

void CSeqGrabberQT7::SetControlValues(double zoom, int pan, int tilt) {
    if (zoom == fZoom && pan == fPan && tilt == fTilt)
        return;
    fZoom = zoom;
    fPan = pan;
    fTilt = tilt;
    // Only a change marks the crop stale; CopyFrame recomputes it on the next frame.
    fSourceRectValid = false;
}

int CSeqGrabberQT7::StartSelf() {
    fPacer.Reset();
    // Restarting the hang timer keeps time spent stopped from counting as a hang.
    fLastFrameTick = TickCount();
    return fCapture.Start();
}

int CSeqGrabberQT7::StopSelf() {
    return fCapture.Stop();
}

int CSeqGrabberQT7::PauseSelf(bool pause) {
    return pause ? fCapture.Stop() : fCapture.Start();
}

void CSeqGrabberQT7::SpendTimeSelf() {
    if (fControlReader) {
        // Starts at zoom 1, pan 0 and tilt 0 in case the reader leaves any value unset.
        double zoom = 1.0;
        int pan = 0, tilt = 0;
        fControlReader(zoom, pan, tilt);
        SetControlValues(zoom, pan, tilt);
    }
    CV4l2Capture::frame_t frame;
    const CV4l2Capture::EPoll polled = fCapture.Poll(frame);
    const uint32_t now = TickCount();
    // kHungTicks of 300 is 5 seconds at 60 ticks a second, and the unsigned difference survives a
    // TickCount wrap. The message is printed once per source, but the hang is signalled on every
    // such turn.
    if (polled == CV4l2Capture::EPoll::kGone || now - fLastFrameTick > kHungTicks) {
        if (!fReported) {
            char stamp[64];
            gettimestamp(stamp, sizeof stamp);
            std::fprintf(stderr, "%s: CSeqGrabber::ReinitialiseDriver: %ld\n", stamp, long(now));
            std::fflush(stderr);
            fReported = true;
        }
        SetCameraHung(true);
        return;
    }
    if (polled != CV4l2Capture::EPoll::kFrame)
        return;
    fLastFrameTick = now;
    // Read-mode frames carry no capture time (0), so the current time is used for pacing.
    const int64_t captured = frame.captureMicros > 0 ? frame.captureMicros : NowMicros();
    // Frames beyond the rate, and frames the session cannot take, are not converted.
    if (!fPacer.Accept(captured, kMicrosPerSecond, GetMaxFrameRate()) ||
        Host().FrameQueueIsFull()) {
        // The buffer goes straight back to the driver so the camera can keep filling it.
        fCapture.Release();
        return;
    }
    const bool copied = CopyFrame(frame);
    // Released only after CopyFrame, because frame.data points into the driver's buffer.
    fCapture.Release();
    if (!copied)
        return;
    ++fFramesTaken;
    DrawCountryFlag();
    DrawOverlay();
    HandleCurrentFrame();
}

bool CSeqGrabberQT7::CopyFrame(const CV4l2Capture::frame_t& frame) {
    const camera_mode_t& mode = fCapture.Mode();
    const AVPixelFormat format = AvFormat(mode.pixelFormat);
    if (format == AV_PIX_FMT_NONE)
        return false;
    if (!fSourceRectValid) {
        // The crop depends on the camera mode, the picture size and the controls; it stays cached
        // until SetControlValues marks it stale.
        fSourceRect =
            CameraSourceRect(mode.width, mode.height, Width(), Height(), fZoom, fPan, fTilt);
        // Chroma is shared by pairs of pixels: the corner starts on an even one.
        fSourceRect.left &= ~1;
        fSourceRect.top &= ~1;
        fSourceRectValid = true;
    }
    const int width = fSourceRect.Width();
    const int height = fSourceRect.Height();
    // A crop one pixel wide or high, or smaller, is not scaled.
    if (width <= 1 || height <= 1)
        return false;
    // sws_getCachedContext reuses fScaler while sizes and formats match and builds a new one when
    // the crop changes.
    fScaler = sws_getCachedContext(fScaler, width, height, format, Width(), Height(),
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!fScaler)
        return false;
    const int x = fSourceRect.left;
    const int y = fSourceRect.top;
    const int stride = frame.stride;
    const uint8_t* base = frame.data;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    switch (format) {
        case AV_PIX_FMT_YUV420P: {
            // YUV420 planes follow one another: for 640x480 at stride 640, U starts at byte 307200
            // and V at 307200 + 320*240 = 384000. The even crop corner lands exactly on a chroma
            // sample at x/2, y/2.
            const uint8_t* u = base + size_t(stride) * mode.height;
            const uint8_t* v = u + size_t(stride / 2) * (mode.height / 2);
            planes[0] = base + size_t(y) * stride + x;
            planes[1] = u + size_t(y / 2) * (stride / 2) + x / 2;
            planes[2] = v + size_t(y / 2) * (stride / 2) + x / 2;
            strides[0] = stride;
            strides[1] = strides[2] = stride / 2;
            break;
        }
        case AV_PIX_FMT_NV12: {
            const uint8_t* uv = base + size_t(stride) * mode.height;
            planes[0] = base + size_t(y) * stride + x;
            // NV12 chroma rows interleave U and V at full stride, so only the row is halved, not
            // the x offset.
            planes[1] = uv + size_t(y / 2) * stride + x;
            strides[0] = strides[1] = stride;
            break;
        }
        default: {
            // Packed formats use 3 bytes a pixel for RGB24 and BGR24, and 2 for YUYV and UYVY.
            const int bytes = format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGR24 ? 3 : 2;
            planes[0] = base + size_t(y) * stride + size_t(x) * bytes;
            strides[0] = stride;
            break;
        }
    }
    uint8_t* destination[4] = {reinterpret_cast<uint8_t*>(GetBaseAddress()), nullptr, nullptr,
                               nullptr};
    const int destinationStrides[4] = {GetRowBytes(), 0, 0, 0};
    // sws_scale returns the number of output rows written; anything other than the picture's
    // height counts as failure.
    if (sws_scale(fScaler, planes, strides, 0, height, destination, destinationStrides) != Height())
        return false;
    // Pictures are opaque.
    for (int row = 0; row < Height(); ++row) {
        // Sets the top byte of each 32-bit pixel, which is the alpha of AV_PIX_FMT_RGB32.
        uint32_t* pixels = Row(row);
        for (int column = 0; column < Width(); ++column)
            pixels[column] |= 0xFF000000u;
    }
    return true;
}
