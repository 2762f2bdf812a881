#pragma once

#include <cstdint>
#include <string>

#include "foundation/CRefHolder.h"
#include "video/CImageCompression.h"

class CConnection;
class CGWorld;

// The headless client's video source: a moving test picture or a still picture file,
// compressed at the chosen codec, size and frame rate and handed to the session, which sends
// it only to those who watch us.
class CCliVideoSender : private IFrameSender {
public:
    struct settings_t {
        std::string source;  // "pattern" or a picture file
        uint32_t codecType = 0;
        int width = 0;
        int height = 0;
        int fps = 0;
    };
    struct counters_t {
        int sent = 0;       // frames the session queued
        int unwatched = 0;  // frames nobody watched
        int skipped = 0;    // frames not encoded: the queue or the byte budget was full
        int failed = 0;     // the compressor failed
    };

    CCliVideoSender(CConnection& session, settings_t settings);
    ~CCliVideoSender() override;
    CCliVideoSender(const CCliVideoSender&) = delete;
    CCliVideoSender& operator=(const CCliVideoSender&) = delete;

    // Opens the source and the compressor and makes our records describe the video; empty,
    // or why it could not start.
    std::string Start();
    // One pass of the loop: a frame goes when it is due and the session can take it.
    void SendDueFrame(int64_t nowMs);

    const counters_t& GetCounters() const { return fCounters; }
    uint32_t GetWireCode() const;

private:
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override;

    CConnection& fSession;
    settings_t fSettings;
    CRefHolder<CGWorld> fImage;
    CImageCompression* fCompressor = nullptr;
    bool fPattern = false;
    int fFrameIndex = 0;
    int64_t fNextFrameMs = 0;
    counters_t fCounters;
};
