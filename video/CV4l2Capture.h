#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "video/CameraMode.h"

class IV4l2Calls;

// One camera through the video device calls: chosen by name or the first that captures,
// asked for the mode nearest the wish, streaming into mapped buffers (or read when the device
// cannot stream), each frame taken without waiting. Main thread only.
class CV4l2Capture {
public:
    // One frame as the device delivered it; valid until Release() or the next Poll().
    struct frame_t {
        const uint8_t* data = nullptr;
        size_t length = 0;
        int stride = 0;             // bytes per row of the first plane
        int64_t captureMicros = 0;  // when the device took it
    };
    enum class EPoll { kNone, kFrame, kGone };

    explicit CV4l2Capture(IV4l2Calls& calls) : fCalls(calls) {}
    ~CV4l2Capture();
    CV4l2Capture(const CV4l2Capture&) = delete;
    CV4l2Capture& operator=(const CV4l2Capture&) = delete;

    // The names of the cameras there are now (devices that capture), in device order.
    static std::vector<std::string> ListCameras(IV4l2Calls& calls);

    // Opens the camera called `name` (any when empty) in the mode nearest `width` × `height`
    // at `rate`; empty, or why there is none.
    std::string Open(const std::string& name, int width, int height, double rate);
    void Close();
    bool IsOpen() const { return fFd >= 0; }
    int Start();
    int Stop();

    // A new frame (kFrame), none yet (kNone), or the device is gone (kGone).
    EPoll Poll(frame_t& frame);
    // Gives the frame's buffer back to the device.
    void Release();

    const camera_mode_t& Mode() const { return fMode; }
    const std::string& DeviceName() const { return fName; }

private:
    struct buffer_t {
        void* start = nullptr;
        size_t length = 0;
    };

    bool TryDevice(const std::string& path, const std::string& name, int width, int height,
                   double rate, std::string& why);
    std::vector<offered_format_t> Offered();
    bool SetMode(const camera_mode_t& mode);
    bool MapBuffers();
    void UnmapBuffers();

    IV4l2Calls& fCalls;
    int fFd = -1;
    std::string fName;
    camera_mode_t fMode;
    int fStride = 0;
    size_t fImageSize = 0;
    bool fStreaming = false;  // the device streams into mapped buffers; else it is read
    bool fRunning = false;
    std::vector<buffer_t> fBuffers;
    int fHeld = -1;  // the buffer handed out, until Release
    std::vector<uint8_t> fReadBuffer;
};
