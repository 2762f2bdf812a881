/*
 * Ties the headless client's video to a session. Attach makes this object the roster's video
 * observer and, when a source was chosen, builds and starts a sender; Detach emits the sender's
 * final statistics and undoes both. Commands reach it through Obey, which acts only while a
 * session is attached and turns them into viewing wishes, PNG snapshots, freezes, stops and
 * statistics lines. Decoded frames arrive through the observer callback, and departing
 * participants through ClientLeaving. Every event and error leaves as a JSON line through the
 * emitter.
 */
#include "cli/CCliVideo.h"

#include "cli/CCliVideoSender.h"
#include "cli/JsonLine.h"
#include "foundation/MacRoman.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "session/NetUtils.h"
#include "session/engine/CConnection.h"
#include "video/CGWorld.h"
#include "video/PictureFile.h"
#include "video/pictures/CQtPictureTools.h"

namespace {

std::string FourCCText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

}  // namespace

CCliVideo::CCliVideo(const cli_options_t& options, emit_t emit)
    : fOptions(options), fEmit(std::move(emit)) {}

CCliVideo::~CCliVideo() {
    // Detach does nothing when nothing is attached, so a Detach the caller already made is not
    // repeated here.
    Detach();
}

std::string CCliVideo::CheckSource(const cli_options_t& options) {
    // The pattern needs no file, and with no source there is nothing to check.
    if (options.sendVideo.empty() || options.sendVideo == "pattern")
        return {};
    // A scratch picture of the chosen size; height is passed before width, as in the sender's
    // Initialise call.
    CGWorld probe(MakeRect(0, 0, options.videoHeight, options.videoWidth));
    // Drawing the file into the scratch picture shows that it can be read and decoded before
    // joining, and the picture is then thrown away.
    if (!QtPictureTools().DrawImageFile(options.sendVideo, probe, false))
        return "cannot read the picture file " + options.sendVideo;
    return {};
}

std::string CCliVideo::Attach(CConnection& session) {
    fSession = &session;
    // Observing starts even when nothing is sent, so viewing, snapshots and received-frame reports
    // work without a source.
    session.Roster().SetVideoObserver(this);
    if (fOptions.sendVideo.empty())
        return {};
    // The sender keeps a reference to the session, so it has to go before the session does, and
    // Detach makes sure of that.
    fSender = std::make_unique<CCliVideoSender>(
        session,
        CCliVideoSender::settings_t{fOptions.sendVideo, fOptions.videoCodecType,
                                    fOptions.videoWidth, fOptions.videoHeight, fOptions.fps});
    std::string error = fSender->Start();
    // A sender that failed to start is dropped, so a non-null fSender means sending is running.
    if (!error.empty())
        fSender.reset();
    return error;
}

void CCliVideo::Detach() {
    // The last word on what we sent: no frame is queued after it.
    if (fSender)
        EmitSenderStats(true);
    fSender.reset();
    // fSession is null when Attach never ran, and then there is no roster to unhook.
    if (fSession)
        fSession->Roster().SetVideoObserver(nullptr);
    fSession = nullptr;
}

bool CCliVideo::Obey(const std::string& verb, const std::string& rest) {
    // Without a session every verb is refused, and the caller sees the same false as for an
    // unknown verb.
    if (!fSession)
        return false;
    if (verb == "view" || verb == "unview") {
        SetViewing(rest, verb == "view");
    } else if (verb == "snapshot") {
        Snapshot(rest);
    } else if (verb == "video-stats") {
        EmitStats();
    } else if (verb == "freeze" || verb == "unfreeze") {
        // Freeze and stop are accepted without a sender too. They change nothing then, but the
        // statistics are still printed.
        if (fSender)
            fSender->Freeze(verb == "freeze");
        EmitStats();
    } else if (verb == "stop-video" || verb == "start-video") {
        if (fSender)
            fSender->SetStopped(verb == "stop-video");
        EmitStats();
    } else {
        return false;
    }
    return true;
}

void CCliVideo::SetViewing(const std::string& name, bool view) {
    // Names come in as UTF-8 from the command line and are converted to Mac Roman before the
    // roster lookup.
    CClient* client = fSession->Roster().FindByName(Utf8ToMacRoman(name));
    if (!client) {
        EmitError("no participant called " + name);
        return;
    }
    // Our next record's entry tells the participant (and the reflector) whether we watch.
    client->SetViewingWish(view);
}

void CCliVideo::Snapshot(const std::string& rest) {
    // The split is at the first space, so the name cannot contain one while the file may: "ann my
    // pic.png" gives the name ann and the file "my pic.png".
    const size_t space = rest.find(' ');
    // A missing space or nothing after it is refused: for "ann " the space is at 3 and the size is
    // 4, so 3 + 1 >= 4.
    if (space == std::string::npos || space + 1 >= rest.size()) {
        EmitError("snapshot wants NAME FILE.png");
        return;
    }
    const std::string name = rest.substr(0, space);
    const std::string file = rest.substr(space + 1);
    CClient* client = fSession->Roster().FindByName(Utf8ToMacRoman(name));
    if (!client) {
        EmitError("no participant called " + name);
        return;
    }
    const CGWorld* image = client->Video().GetImage();
    // Before the first frame has been decoded, the picture may be absent or not yet initialised.
    if (!image || !image->Initialised()) {
        EmitError("no picture from " + name + " yet");
        return;
    }
    if (!SavePngFile(*image, file)) {
        EmitError("cannot write " + file);
        return;
    }
    fEmit(JsonLine("snapshot")
              .MacText("participant", client->GetUserName())
              .Text("file", file)
              .Integer("width", image->Width())
              .Integer("height", image->Height())
              .Finish());
}

void CCliVideo::EmitStats() {
    // One video-stats line for what we send, if we send at all, followed by a non-final
    // video-received line for each roster entry.
    if (fSender)
        EmitSenderStats(false);
    fSession->Roster().ForEach([this](CClient& client) { EmitReceived(client, false); });
}

void CCliVideo::ClientLeaving(CClient& client) {
    // A participant whose last video sequence is still zero counts as having sent no video, so it
    // leaves without a line.
    if (client.Video().Video().GetLastVideoSequence() != 0)
        EmitReceived(client, true);
}

void CCliVideo::EmitReceived(CClient& client, bool final) {
    const ClientVideoCounters& counters = client.Video().Video().GetCounters();
    fEmit(JsonLine("video-received")
              .MacText("participant", client.GetUserName())
              .Integer("decoded", counters.decodedFrames)
              .Integer("dropped", counters.droppedFrames)
              .Integer("decode_errors", counters.decodeErrors)
              .Integer("lost", counters.lostDatagrams)
              .Integer("bytes", int64_t(counters.decodedBytes))
              .Bool("final", final)
              .Finish());
}

void CCliVideo::EmitSenderStats(bool final) {
    const CCliVideoSender::counters_t& sent = fSender->GetCounters();
    // rate_centi is the measured frame rate in hundredths, rounded: 14.996 fps gives 1499.6 + 0.5
    // = 1500.1, written as 1500.
    fEmit(JsonLine("video-stats")
              .Text("codec", FourCCText(fSender->GetWireCode()))
              .Integer("sent", sent.sent)
              .Integer("unwatched", sent.unwatched)
              .Integer("skipped", sent.skipped)
              .Integer("failed", sent.failed)
              .Integer("rate_centi", int64_t(fSender->GetMeasuredRate() * 100 + 0.5))
              .Bool("frozen", fSender->IsFrozen())
              .Bool("stopped", fSender->IsStopped())
              .Bool("final", final)
              .Finish());
}

// Called for each decoded frame while this object observes the roster. The frames field is the
// decoded-frame counter plus one, so it includes the frame at hand.
void CCliVideo::VideoFrameDecoded(CClient& client, const CGWorld& image) {
    CClientVideo& video = client.Video().Video();
    fEmit(JsonLine("video-frame")
              .MacText("participant", client.GetUserName())
              .Text("address", AddressToDotted(client.GetAddress()))
              .Text("codec", FourCCText(video.GetDescription().codec))
              .Integer("width", image.Width())
              .Integer("height", image.Height())
              .Bool("key", client.Video().LastFrameWasKey())
              .Integer("decode_us", video.GetLastDecodeMicros())
              .Integer("frame_number", video.GetLastFrameNumber())
              .Integer("frames", video.GetCounters().decodedFrames + 1)
              .Finish());
}

void CCliVideo::EmitError(const std::string& text) {
    fEmit(JsonLine("error").Text("error", text).Finish());
}
