/*
 * Drives a Video4Linux2 capture device through IV4l2Calls. Open walks the device list, and
 * TryDevice keeps the first device that captures video, matches the wanted name, and accepts a
 * mode that ChooseCameraMode picks from what Offered enumerates. SetMode records the geometry the
 * driver actually set; then mmap buffers are mapped when streaming, or a read buffer is sized
 * otherwise. After Start, each Poll hands out at most one frame, which stays valid until Release
 * or the next Poll queues it back. Close undoes everything and does nothing when no device is
 * open.
 */
#include "video/CV4l2Capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>

#include "video/V4l2Calls.h"

namespace {

// The number of buffers asked of the driver for streaming; the driver may grant another count.
constexpr int kBufferCount = 4;
// Enumerations stop here even if a device keeps answering.
constexpr uint32_t kMostEntries = 64;

// The card field is a fixed array that need not end in a zero byte, so strnlen bounds the name by
// the array's size.
std::string CardName(const v4l2_capability& caps) {
    return std::string(reinterpret_cast<const char*>(caps.card),
                       strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
}

}  // namespace

// Opens each device just long enough to ask its capabilities, and keeps the names of those that
// capture video. device_caps is used when V4L2_CAP_DEVICE_CAPS says it is filled, as it describes
// this node rather than the whole device.
std::vector<std::string> CV4l2Capture::ListCameras(IV4l2Calls& calls) {
    std::vector<std::string> names;
    for (const std::string& path : calls.ListDevices()) {
        const int fd = calls.Open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        if (calls.Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
            (((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
             V4L2_CAP_VIDEO_CAPTURE))
            names.push_back(CardName(caps));
        calls.Close(fd);
    }
    return names;
}

CV4l2Capture::~CV4l2Capture() {
    Close();
}

std::string CV4l2Capture::Open(const std::string& name, int width, int height, double rate) {
    // Returns empty on success, otherwise the reason left by the last device that failed.
    Close();
    std::string why = "no camera";
    for (const std::string& path : fCalls.ListDevices())
        if (TryDevice(path, name, width, height, rate, why))
            return {};
    // "no camera" remains when no device could be opened or matched; with a name given, it becomes
    // "no camera called" followed by that name.
    if (!name.empty() && why == "no camera")
        why = "no camera called " + name;
    return why;
}

bool CV4l2Capture::TryDevice(const std::string& path, const std::string& name, int width,
                             int height, double rate, std::string& why) {
    // The non-blocking open lets Poll and DQBUF return at once when no frame is ready.
    const int fd = fCalls.Open(path, O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return false;
    // fFd is set first so every failure path below can clean up with Close.
    fFd = fd;
    v4l2_capability caps{};
    const bool captures =
        fCalls.Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
        ((caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities) &
            V4L2_CAP_VIDEO_CAPTURE;
    // A device with another name is passed over without changing why.
    if (!captures || (!name.empty() && CardName(caps) != name)) {
        Close();
        return false;
    }
    const uint32_t abilities =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    // Streaming with mapped buffers is preferred; plain read() is the fallback.
    fStreaming = (abilities & V4L2_CAP_STREAMING) != 0;
    if (!fStreaming && !(abilities & V4L2_CAP_READWRITE)) {
        why = CardName(caps) + " can neither stream nor be read";
        Close();
        return false;
    }
    const auto mode = ChooseCameraMode(Offered(), width, height, rate);
    // MapBuffers may leave some buffers mapped when it fails; Close unmaps them.
    if (!mode || !SetMode(*mode) || (fStreaming && !MapBuffers())) {
        why = CardName(caps) + " offers no picture we can use";
        Close();
        return false;
    }
    fName = CardName(caps);
    // Read mode needs a buffer large enough for a whole image on each read.
    if (!fStreaming)
        fReadBuffer.resize(fImageSize);
    return true;
}

std::vector<offered_format_t> CV4l2Capture::Offered() {
    std::vector<offered_format_t> offered;
    // Enumerates formats, then sizes for each format, then frame intervals for each size; each
    // level is capped at kMostEntries and stops at the first failing ioctl.
    for (uint32_t i = 0; i < kMostEntries; ++i) {
        v4l2_fmtdesc description{};
        description.index = i;
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (fCalls.Ioctl(fFd, VIDIOC_ENUM_FMT, &description) != 0)
            break;
        offered_format_t format;
        format.pixelFormat = description.pixelformat;
        for (uint32_t j = 0; j < kMostEntries; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = description.pixelformat;
            if (fCalls.Ioctl(fFd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                // A range: its largest size; the device scales.
                format.sizes.push_back(
                    {int(size.stepwise.max_width), int(size.stepwise.max_height), {}});
                // The break ends this format's size list after the range entry.
                break;
            }
            offered_size_t offeredSize{int(size.discrete.width), int(size.discrete.height), {}};
            for (uint32_t k = 0; k < kMostEntries; ++k) {
                v4l2_frmivalenum interval{};
                interval.index = k;
                interval.pixel_format = description.pixelformat;
                interval.width = size.discrete.width;
                interval.height = size.discrete.height;
                // Only discrete intervals are listed; a stepwise one leaves the size with no
                // rates.
                if (fCalls.Ioctl(fFd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0 ||
                    interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                    break;
                // An interval of 1/30 second gives a rate of 30.0; a zero numerator is skipped.
                if (interval.discrete.numerator > 0)
                    offeredSize.rates.push_back(double(interval.discrete.denominator) /
                                                interval.discrete.numerator);
            }
            format.sizes.push_back(offeredSize);
        }
        offered.push_back(format);
    }
    return offered;
}

bool CV4l2Capture::SetMode(const camera_mode_t& mode) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(mode.width);
    format.fmt.pix.height = uint32_t(mode.height);
    format.fmt.pix.pixelformat = mode.pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // VIDIOC_S_FMT may adjust the requested fields in place.
    if (fCalls.Ioctl(fFd, VIDIOC_S_FMT, &format) != 0)
        return false;
    // The device may answer with another size or format: take what it says, if we read it.
    fMode = mode;
    fMode.pixelFormat = format.fmt.pix.pixelformat;
    fMode.width = int(format.fmt.pix.width);
    fMode.height = int(format.fmt.pix.height);
    // Sizes are limited to 8192 a side, and to formats the conversion handles.
    if (!IsConvertedFormat(fMode.pixelFormat) || fMode.width <= 0 || fMode.height <= 0 ||
        fMode.width > 8192 || fMode.height > 8192)
        return false;
    // The smallest valid row: at 640 pixels wide, YUYV needs 1280 bytes, RGB24 1920, and the
    // planar formats 640 for the luma row.
    const int minimum =
        fMode.pixelFormat == V4L2_PIX_FMT_RGB24 || fMode.pixelFormat == V4L2_PIX_FMT_BGR24
            ? 3 * fMode.width
        : fMode.pixelFormat == V4L2_PIX_FMT_YUYV || fMode.pixelFormat == V4L2_PIX_FMT_UYVY
            ? 2 * fMode.width
            : fMode.width;
    // A bytesperline below that minimum, including 0, is raised to it.
    fStride = std::max(int(format.fmt.pix.bytesperline), minimum);
    const size_t planar =
        fMode.pixelFormat == V4L2_PIX_FMT_YUV420 || fMode.pixelFormat == V4L2_PIX_FMT_NV12
            ? size_t(fStride) * fMode.height * 3 / 2
            : size_t(fStride) * fMode.height;
    // 4:2:0 frames add half a luma plane of chroma, so 640x480 at stride 640 gives 460800 bytes;
    // the driver's sizeimage is used instead when it is larger.
    fImageSize = std::max<size_t>(format.fmt.pix.sizeimage, planar);
    if (mode.rate > 0) {
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parameters.parm.capture.timeperframe.numerator = 1000;
        // The rate is sent as a time per frame of 1000 over rate×1000, rounded: 29.97 gives
        // 1000/29970.
        parameters.parm.capture.timeperframe.denominator = uint32_t(mode.rate * 1000 + 0.5);
        // Not every device takes a rate; the pacing keeps to ours anyway.
        fCalls.Ioctl(fFd, VIDIOC_S_PARM, &parameters);
    }
    return true;
}

bool CV4l2Capture::MapBuffers() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // Zero buffers granted counts as failure.
    if (fCalls.Ioctl(fFd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    for (uint32_t i = 0; i < request.count && i < kMostEntries; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        // Each buffer must hold a whole image.
        if (fCalls.Ioctl(fFd, VIDIOC_QUERYBUF, &buffer) != 0 || buffer.length < fImageSize)
            return false;
        void* start = fCalls.Mmap(buffer.length, fFd, buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        fBuffers.push_back({start, buffer.length});
    }
    return true;
}

void CV4l2Capture::UnmapBuffers() {
    for (const buffer_t& buffer : fBuffers)
        fCalls.Munmap(buffer.start, buffer.length);
    fBuffers.clear();
}

int CV4l2Capture::Start() {
    if (fFd < 0)
        return -1;
    if (fRunning)
        return 0;
    if (fStreaming) {
        // Every mapped buffer is queued before streaming starts, so the driver has somewhere to
        // write.
        for (size_t i = 0; i < fBuffers.size(); ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = uint32_t(i);
            if (fCalls.Ioctl(fFd, VIDIOC_QBUF, &buffer) != 0)
                return -1;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (fCalls.Ioctl(fFd, VIDIOC_STREAMON, &type) != 0)
            return -1;
    }
    // Read mode has nothing to start; fRunning alone gates Poll.
    fRunning = true;
    return 0;
}

int CV4l2Capture::Stop() {
    if (fFd < 0)
        return -1;
    if (!fRunning)
        return 0;
    // The held buffer is forgotten, not queued, because STREAMOFF takes back every buffer.
    fHeld = -1;
    fRunning = false;
    if (fStreaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Dequeues every buffer; Start queues them again.
        return fCalls.Ioctl(fFd, VIDIOC_STREAMOFF, &type);
    }
    return 0;
}

CV4l2Capture::EPoll CV4l2Capture::Poll(frame_t& frame) {
    if (fFd < 0)
        return EPoll::kGone;
    if (!fRunning)
        return EPoll::kNone;
    // The previous frame is queued back here, so a frame from Poll is only valid until the next
    // Poll.
    Release();
    // A timeout of 0 checks readiness without waiting.
    const int ready = fCalls.Poll(fFd, 0);
    if (ready < 0)
        return EPoll::kGone;
    if (ready == 0)
        return EPoll::kNone;
    if (!fStreaming) {
        const ssize_t got = fCalls.Read(fFd, fReadBuffer.data(), fReadBuffer.size());
        if (got < 0)
            return errno == EAGAIN ? EPoll::kNone : EPoll::kGone;
        if (size_t(got) < fImageSize)
            return EPoll::kNone;  // a short frame is no picture
        frame = frame_t{fReadBuffer.data(), size_t(got), fStride, 0};
        return EPoll::kFrame;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (fCalls.Ioctl(fFd, VIDIOC_DQBUF, &buffer) != 0)
        return errno == EAGAIN ? EPoll::kNone : EPoll::kGone;
    // An index outside the mapped buffers treats the device as gone.
    if (buffer.index >= fBuffers.size())
        return EPoll::kGone;
    fHeld = int(buffer.index);
    // A bytesused of 0 is taken as a full frame; a shorter frame is handed straight back.
    if (buffer.bytesused < fImageSize && buffer.bytesused != 0) {
        Release();  // a short frame is no picture
        return EPoll::kNone;
    }
    // The driver's timestamp is converted to microseconds for pacing.
    frame = frame_t{static_cast<const uint8_t*>(fBuffers[buffer.index].start), fImageSize, fStride,
                    int64_t(buffer.timestamp.tv_sec) * 1'000'000 + buffer.timestamp.tv_usec};
    return EPoll::kFrame;
}

void CV4l2Capture::Release() {
    // Read mode holds no driver buffer.
    if (fHeld < 0 || !fStreaming)
        return;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = uint32_t(fHeld);
    // fHeld is cleared before queuing, so a failed QBUF is not tried again.
    fHeld = -1;
    fCalls.Ioctl(fFd, VIDIOC_QBUF, &buffer);
}

void CV4l2Capture::Close() {
    if (fFd < 0)
        return;
    // Stops streaming before the buffers are unmapped.
    Stop();
    UnmapBuffers();
    fCalls.Close(fFd);
    fFd = -1;
    fName.clear();
    fReadBuffer.clear();
}
