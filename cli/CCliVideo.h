#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "participants/IVideoFrameObserver.h"

class CCliVideoSender;
class CConnection;

// The headless client's video: sending the chosen source, watching participants, reporting
// each decoded frame and saving snapshots. Events go out as JSON lines through `emit`.
class CCliVideo : private IVideoFrameObserver {
public:
    using emit_t = std::function<void(const std::string& line)>;

    CCliVideo(const cli_options_t& options, emit_t emit);
    ~CCliVideo() override;

    // Before joining: whether the source can be read; empty, or why not.
    static std::string CheckSource(const cli_options_t& options);

    // Observes the session's roster and starts sending (our records describe the video from
    // the first one); empty, or why sending could not start.
    std::string Attach(CConnection& session);
    // Stops sending and observing; the session is about to close.
    void Detach();
    // A command of the video; false when `verb` is none of them.
    bool Obey(const std::string& verb, const std::string& rest);
    // The participant leaves: what we received from it, if anything.
    void ClientLeaving(CClient& client);

private:
    void VideoFrameDecoded(CClient& client, const CGWorld& image) override;
    void SetViewing(const std::string& name, bool view);
    void Snapshot(const std::string& rest);
    void EmitStats();
    void EmitSenderStats(bool final);
    void EmitReceived(CClient& client, bool final);
    void EmitError(const std::string& text);

    cli_options_t fOptions;
    emit_t fEmit;
    CConnection* fSession = nullptr;
    std::unique_ptr<CCliVideoSender> fSender;
};
