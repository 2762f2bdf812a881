#pragma once

#include <cstdint>
#include <string>

#include "foundation/CRefHolder.h"
#include "video/CVideoSource.h"
#include "video/IVideoSourceHost.h"

class CConnection;
class CPacedSource;

// The headless client's video: the moving test picture or a still picture file, sent through
// the same local video pipeline as zorvi's at the chosen codec, size and frame rate. The
// session sends it only to those who watch us. Main thread only.
class CCliVideoSender : private IVideoSourceHost {
public:
    struct settings_t {
        std::string source;  // "pattern" or a picture file
        uint32_t codecType = 0;
        int width = 0;
        int height = 0;
        int fps = 0;
    };
    using counters_t = CVideoSource::counters_t;

    CCliVideoSender(CConnection& session, settings_t settings);
    ~CCliVideoSender() override;
    CCliVideoSender(const CCliVideoSender&) = delete;
    CCliVideoSender& operator=(const CCliVideoSender&) = delete;

    // Opens the source and the compressor and makes our records describe the video; empty,
    // or why it could not start. From then on the main loop's passes send the frames.
    std::string Start();

    void Freeze(bool freeze);
    // Stops (or starts again) the source: nothing is sent while stopped.
    void SetStopped(bool stopped);

    const counters_t& GetCounters() const;
    double GetMeasuredRate() const;
    bool IsFrozen() const;
    bool IsStopped() const;
    uint32_t GetWireCode() const;

private:
    bool HasSession() override { return true; }
    bool HasViewers() override;
    bool FrameQueueIsFull() override;
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override;

    CConnection& fSession;
    settings_t fSettings;
    CRefHolder<CPacedSource> fSource;
    counters_t fNoCounters;
};
