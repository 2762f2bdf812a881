/*
 * FakeV4l2Device stands in for the device calls so capture code can be driven without hardware.
 * Enumeration answers come from the `formats` table, and the format and rate the code asks for are
 * recorded in `requested` and `requestedRate`. Its buffers work only in a fixed order: S_FMT sets
 * the frame size, REQBUFS allocates buffers of that size, QUERYBUF and Mmap map them through
 * offsets of index times 4096, and QBUF queues them. After STREAMON, each Deliver lets one DQBUF
 * fill the oldest queued buffer and stamp it with the delivered time. Poll reports readiness under
 * exactly the same conditions as DQBUF. Setting `vanished` makes every call fail.
 */
#pragma once

// A camera behind the device calls, for tests: it offers a table of formats, sizes and rates,
// answers the format negotiation, streams YUYV frames of one colour into its mapped buffers
// when told to deliver one, and can stop delivering or vanish.

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "video/CameraMode.h"
#include "video/V4l2Calls.h"

namespace videotest {

class FakeV4l2Device : public IV4l2Calls {
public:
    // The only descriptor Open hands out. Ioctl and Mmap refuse any other one.
    static constexpr int kFd = 42;

    std::string path = "/dev/video0";
    std::string card = "Fake Camera";
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // Formats are enumerated by their position here, and each format's sizes and rates by their
    // position within it.
    std::vector<offered_format_t> formats;
    // Once set, ListDevices returns nothing, Open fails with ENOENT, Ioctl fails with ENODEV, Mmap
    // gives MAP_FAILED and Poll gives -1.
    bool vanished = false;
    // What the device was asked for.
    v4l2_pix_format requested{};
    // Frames per second from the last S_PARM, as a whole number: an interval of 1/30 gives 30.
    uint32_t requestedRate = 0;
    // DQBUF and Poll hand out frames only while this is true.
    bool streaming = false;
    int opens = 0;
    int closes = 0;
    // The colour of the frames, as YUYV components (red by default).
    uint8_t y = 81, u = 90, v = 240;
    // The left half of each frame blue instead, so crops show which part was taken.
    bool blueLeftHalf = false;

    // One frame taken at `micros`; it waits for Poll/DQBUF.
    void Deliver(int64_t micros) { fPending.push_back(micros); }

    std::vector<std::string> ListDevices() override {
        return vanished ? std::vector<std::string>{} : std::vector<std::string>{path};
    }
    int Open(const std::string& file, int) override {
        if (vanished || file != path) {
            errno = ENOENT;
            return -1;
        }
        ++opens;
        return kFd;
    }
    int Close(int) override {
        ++closes;
        return 0;
    }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        if (vanished || fd != kFd)
            return Fail(ENODEV);
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* caps = static_cast<v4l2_capability*>(argument);
                std::snprintf(reinterpret_cast<char*>(caps->card), sizeof caps->card, "%s",
                              card.c_str());
                caps->capabilities = capabilities;
                return 0;
            }
            case VIDIOC_ENUM_FMT: {
                auto* description = static_cast<v4l2_fmtdesc*>(argument);
                // An index past the end gives EINVAL, which is how an enumerating caller learns
                // the list has ended.
                if (description->index >= formats.size())
                    return Fail(EINVAL);
                description->pixelformat = formats[description->index].pixelFormat;
                return 0;
            }
            case VIDIOC_ENUM_FRAMESIZES: {
                auto* size = static_cast<v4l2_frmsizeenum*>(argument);
                const offered_format_t* format = Find(size->pixel_format);
                if (!format || size->index >= format->sizes.size())
                    return Fail(EINVAL);
                size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                size->discrete.width = uint32_t(format->sizes[size->index].width);
                size->discrete.height = uint32_t(format->sizes[size->index].height);
                return 0;
            }
            case VIDIOC_ENUM_FRAMEINTERVALS: {
                auto* interval = static_cast<v4l2_frmivalenum*>(argument);
                const offered_format_t* format = Find(interval->pixel_format);
                if (!format)
                    return Fail(EINVAL);
                // The size is matched on width and height. A matching size whose rates have run
                // out is skipped, so an index past its rates ends in EINVAL.
                for (const offered_size_t& size : format->sizes) {
                    if (uint32_t(size.width) != interval->width ||
                        uint32_t(size.height) != interval->height ||
                        interval->index >= size.rates.size())
                        continue;
                    interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
                    // Each rate is given as the interval 1000 / (rate × 1000). For example, 30
                    // gives 1000/30000 and 29.97 gives 1000/29970, so fractional rates survive.
                    interval->discrete.numerator = 1000;
                    interval->discrete.denominator = uint32_t(size.rates[interval->index] * 1000);
                    return 0;
                }
                return Fail(EINVAL);
            }
            case VIDIOC_S_FMT: {
                auto* format = static_cast<v4l2_format*>(argument);
                // Any size is accepted as asked, at two bytes per pixel: 320×240 gives 640 bytes
                // per line and a 153600-byte image. That image size becomes the size of every
                // buffer a later REQBUFS makes.
                requested = format->fmt.pix;
                format->fmt.pix.bytesperline = format->fmt.pix.width * 2;
                format->fmt.pix.sizeimage = format->fmt.pix.bytesperline * format->fmt.pix.height;
                fFrameBytes = format->fmt.pix.sizeimage;
                return 0;
            }
            case VIDIOC_S_PARM: {
                auto* parameters = static_cast<v4l2_streamparm*>(argument);
                // The max with 1 keeps a zero numerator from dividing by zero.
                requestedRate = parameters->parm.capture.timeperframe.denominator /
                                std::max(1u, parameters->parm.capture.timeperframe.numerator);
                return 0;
            }
            case VIDIOC_REQBUFS: {
                auto* buffers = static_cast<v4l2_requestbuffers*>(argument);
                // Replaces every buffer. Called before any S_FMT, the buffers are empty, and Mmap
                // then refuses any nonzero length.
                fBuffers.assign(buffers->count, std::vector<uint8_t>(fFrameBytes));
                return 0;
            }
            case VIDIOC_QUERYBUF: {
                auto* buffer = static_cast<v4l2_buffer*>(argument);
                if (buffer->index >= fBuffers.size())
                    return Fail(EINVAL);
                buffer->length = uint32_t(fFrameBytes);
                // Mmap divides the offset by 4096 to find the buffer again, so the two must agree
                // on that spacing.
                buffer->m.offset = buffer->index * 4096;
                return 0;
            }
            case VIDIOC_QBUF:
                // The index is not checked here; buffers come back out of DQBUF in the order they
                // were queued.
                fQueued.push_back(static_cast<v4l2_buffer*>(argument)->index);
                return 0;
            case VIDIOC_DQBUF: {
                // With nothing ready this answers EAGAIN, as a non-blocking device would, and the
                // pending frame stays for a later call.
                if (!streaming || fPending.empty() || fQueued.empty())
                    return Fail(EAGAIN);
                auto* buffer = static_cast<v4l2_buffer*>(argument);
                buffer->index = fQueued.front();
                fQueued.pop_front();
                // The colour is painted when the buffer is dequeued, so a change to y, u, v or
                // blueLeftHalf shows in the next frame.
                Fill(fBuffers[buffer->index]);
                buffer->bytesused = uint32_t(fFrameBytes);
                // A time in microseconds is split up: 2'500'000 becomes 2 s and 500000 µs.
                buffer->timestamp.tv_sec = fPending.front() / 1'000'000;
                buffer->timestamp.tv_usec = fPending.front() % 1'000'000;
                fPending.pop_front();
                return 0;
            }
            case VIDIOC_STREAMON:
                streaming = true;
                return 0;
            case VIDIOC_STREAMOFF:
                streaming = false;
                // Queued buffers are dropped, but pending deliveries are kept. They come out once
                // streaming restarts and buffers are queued again.
                fQueued.clear();
                return 0;
            default:
                return Fail(ENOTTY);
        }
    }
    void* Mmap(size_t length, int fd, int64_t offset) override {
        // Turns the offset from QUERYBUF back into a buffer index. A length larger than that
        // buffer fails.
        const size_t index = size_t(offset / 4096);
        if (vanished || fd != kFd || index >= fBuffers.size() || length > fBuffers[index].size())
            return MAP_FAILED;
        // The mapping is the buffer's own memory, so what Fill writes at DQBUF is what the caller
        // reads.
        return fBuffers[index].data();
    }
    int Munmap(void*, size_t) override { return 0; }
    // Read always fails, so only the mapped-buffer path delivers frames.
    ssize_t Read(int, void*, size_t) override { return Fail(EINVAL); }
    int Poll(int, int) override {
        if (vanished)
            return -1;
        // Ready exactly when DQBUF would succeed. The timeout is ignored, so this never waits.
        return streaming && !fPending.empty() && !fQueued.empty() ? 1 : 0;
    }

private:
    static int Fail(int error) {
        errno = error;
        return -1;
    }
    const offered_format_t* Find(uint32_t pixelFormat) const {
        for (const offered_format_t& format : formats)
            if (format.pixelFormat == pixelFormat)
                return &format;
        return nullptr;
    }
    void Fill(std::vector<uint8_t>& frame) const {
        // A row is width × 2 bytes. Taking at least 1 keeps the modulo below from dividing by zero
        // before any S_FMT.
        const size_t rowBytes = std::max<size_t>(1, requested.width * 2);
        // Each four bytes are Y U Y V for two pixels. A tail shorter than four bytes is left as it
        // was.
        for (size_t i = 0; i + 3 < frame.size(); i += 4) {
            // With width 320 a row is 640 bytes, and offsets 0–319 within each row, the left 160
            // pixels, turn blue.
            const bool blue = blueLeftHalf && i % rowBytes < rowBytes / 2;
            frame[i] = blue ? 41 : y;
            frame[i + 1] = blue ? 240 : u;
            frame[i + 2] = blue ? 41 : y;
            frame[i + 3] = blue ? 110 : v;
        }
    }

    // Set by S_FMT; the size REQBUFS gives each buffer and that DQBUF reports as used.
    size_t fFrameBytes = 0;
    std::vector<std::vector<uint8_t>> fBuffers;
    // Buffer indices from QBUF, oldest first.
    std::deque<uint32_t> fQueued;
    // Timestamps from Deliver, oldest first. Each one is used up by one DQBUF.
    std::deque<int64_t> fPending;
};

}  // namespace videotest
