/*
 * Runs the headless client: Run either lists a reflector's conferences, listens for direct calls,
 * or joins one conference, then drives the plain loop while the conference and roster observer
 * callbacks turn events into JSON lines on standard output. Commands posted from another thread
 * are queued under a lock and obeyed on the main thread in DoSpendTime, which also polls audio.
 * PrepareAudio readies three optional audio parts that ConferenceCreated and ClientArrived attach
 * to the session: a sender of recorded speech, a live microphone, and per-participant recorders.
 * Recorders and the heard state behind the audio events are both kept per participant address.
 */
#include "cli/CCliClient.h"

#include <arpa/inet.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CPortAudioBackend.h"
#include "audio/CWaveFile.h"
#include "audio/codecs/AudioCodecs.h"
#include "cli/CAudioRecorder.h"
#include "cli/CAudioSender.h"
#include "cli/CCliMicrophone.h"
#include "cli/CCliVideo.h"
#include "cli/JsonLine.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "foundation/MacRoman.h"
#include "framework/CPlainLoop.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/ConferenceList.h"
#include "session/NetUtils.h"
#include "session/Resolver.h"
#include "session/engine/CConference.h"
#include "session/engine/CDirectCalls.h"

namespace {

// Any value outside the three named leave reasons is reported as "unknown".
const char* LeaveReason(IRosterObserver::ELeave reason) {
    switch (reason) {
        case IRosterObserver::ELeave::kClosed:
            return "closed";
        case IRosterObserver::ELeave::kExpired:
            return "expired";
        case IRosterObserver::ELeave::kSessionEnded:
            return "session-ended";
    }
    return "unknown";
}

// The fields shared by participant-joined and participant-updated events; the caller adds nothing
// but Finish.
JsonLine Participant(std::string_view event, const CClient& client) {
    JsonLine line(event);
    line.MacText("name", client.GetUserName())
        .Text("address", AddressToDotted(client.GetAddress()))
        .MacText("version", client.GetVersionString())
        .Bool("sending_video", client.GetSendMode() == kSendModeVideo)
        .Bool("wants_video", client.WantsVideo());
    return line;
}

// --send-audio must already be at this rate: the samples are not resampled.
constexpr int kSpeechRate = 8000;
constexpr int64_t kAudioQuietMs = 1000;  // no audio this long: the participant stopped

// Why the session ended, as the event stream has always named it.
const char* ClosedReason(EConferenceEnd reason) {
    switch (reason) {
        case EConferenceEnd::kClosedByUser:
        case EConferenceEnd::kCancelled:
            return "quit";
        default:
            return ConferenceEndName(reason);
    }
}

}  // namespace

// fMaxPacketLength is declared before fConference, so it is built before the conference that
// receives it.
CCliClient::CCliClient(cli_options_t options)
    : fOptions(std::move(options)),
      fConference(std::make_unique<CConference>(static_cast<IConferenceSettings&>(*this),
                                                fMaxPacketLength)) {
    fConference->SetHost(this);
    fConference->AddObserver(this);
    fConference->AddRosterObserver(this);
    // Without a camera the viewing wishes alone (--view-all, view) decide whom we watch.
    fConference->SetLocalSourceIsDefault(false);
}

// Each step that fails sets *error and returns -1 at once, leaving whatever earlier steps already
// made.
int CCliClient::PrepareAudio(std::string* error) {
    if (!fOptions.sendAudio.empty()) {
        wave_t wave;
        if (ReadWaveFile(fOptions.sendAudio, &wave) != 0) {
            *error =
                "--send-audio: not a readable 16-bit or float wave file: " + fOptions.sendAudio;
            return -1;
        }
        if (wave.sampleRate != kSpeechRate || wave.Frames() == 0) {
            *error = "--send-audio wants speech at 8000 Hz (this file has " +
                     std::to_string(wave.sampleRate) + " Hz and " + std::to_string(wave.Frames()) +
                     " frames)";
            return -1;
        }
        fSpeech.resize(wave.Frames());
        // Multichannel audio is averaged down to mono: stereo samples 1000 and -3000 give -1000,
        // and integer division truncates toward zero.
        for (size_t frame = 0; frame < fSpeech.size(); ++frame) {
            int sum = 0;
            for (int channel = 0; channel < wave.channels; ++channel)
                sum += wave.samples[frame * size_t(wave.channels) + size_t(channel)];
            fSpeech[frame] = int16_t(sum / wave.channels);
        }
    }
    if (fOptions.microphone) {
        fMicrophone = std::make_unique<CCliMicrophone>(
            std::make_unique<CPortAudioBackend>(), [this](const std::string& line) { Emit(line); });
        if (fMicrophone->Open(fOptions.microphoneDevice, fOptions.codecSelection,
                              !fOptions.pushToTalk, error) != 0)
            return -1;
    }
    if (!fOptions.recordAudio.empty()) {
        // The error_code overloads keep a failing create_directories from throwing; the directory
        // and write-permission checks decide instead, so an existing folder is accepted.
        std::error_code failure;
        std::filesystem::create_directories(fOptions.recordAudio, failure);
        if (!std::filesystem::is_directory(fOptions.recordAudio, failure) ||
            access(fOptions.recordAudio.c_str(), W_OK | X_OK) != 0) {
            *error = "--record-audio: cannot write into the folder " + fOptions.recordAudio;
            return -1;
        }
    }
    return 0;
}

CCliClient::~CCliClient() {
    // Stops the periodical first so DoSpendTime cannot run on a half-destroyed client; the
    // microphone goes before the conference.
    DoStopRepeating();
    fMicrophone.reset();  // its threads send through the session
    fConference.reset();
}

CConnection* CCliClient::Session() const {
    return fConference->Session();
}

void CCliClient::Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Each event is flushed at once, so a program reading the pipe sees it as it happens.
    std::fflush(stdout);
}

uint32_t CCliClient::BindAddress() const {
    // An empty option yields 0; a string inet_addr cannot parse yields INADDR_NONE.
    return fOptions.bindAddress.empty() ? 0 : inet_addr(fOptions.bindAddress.c_str());
}

int CCliClient::IdleWhileStarting(int, int) {
    // Returning 1 makes a start in progress give up once quit was posted.
    return fQuitAsked ? 1 : 0;
}

// Exit statuses: 2 for an unusable video source, 1 when the conference cannot start, 0 after a
// normal end; the list and listen modes return their own.
int CCliClient::Run(CPlainLoop& loop) {
    if (const std::string error = CCliVideo::CheckSource(fOptions); !error.empty()) {
        std::fprintf(stderr, "zorvi-cli: %s\n", error.c_str());
        return 2;
    }
    if (fOptions.listConferences)
        return ListConferences();
    if (fOptions.listen)
        return Listen(loop);
    session_target_t target;
    target.description = fOptions.host;
    target.host = fOptions.host;
    target.port = fOptions.port;
    target.conferenceId = fOptions.conferenceId;
    target.maxSend = fOptions.sendKbps;
    target.maxRecv = fOptions.recvKbps;
    // The command line names the conference: no list is asked for.
    target.quick = true;
    target.direct = fOptions.direct;

    if (fConference->Start(Utf8ToMacRoman(fOptions.nickname), target) != 0)
        return 1;
    // From here DoSpendTime runs on loop passes, obeying commands and polling audio.
    DoStartRepeating(0);
    // The loop ends when a quit command or ConferenceClosed sets fDisconnect, or when the
    // conference no longer has a session.
    while (!fDisconnect && fConference->HasSession())
        loop.WaitAndRunPass();
    DoStopRepeating();
    fConference->Close(EConferenceEnd::kClosedByUser);
    return 0;
}

// Idle callback of the blocking lookups below: 1 abandons them once quit is asked or the deadline
// has passed.
int CCliClient::ListIdler(void* self) {
    auto* client = static_cast<CCliClient*>(self);
    return client->fQuitAsked || NowMillis() >= client->fListDeadlineMs ? 1 : 0;
}

int CCliClient::ListConferences() {
    // One deadline covers both the host lookup and the list request: with a 10 s timeout the two
    // share 10 s.
    fListDeadlineMs = NowMillis() + int64_t(fOptions.timeoutSeconds) * 1000;
    const auto fail = [this](const std::string& why) {
        Emit(JsonLine("error").Text("error", why).Finish());
        return 1;
    };
    uint32_t address = DottedToAddress(fOptions.host.c_str());
    // A name lookup runs only when the host did not read as a dotted address.
    if (address == 0 && gethostbyname_thread(fOptions.host.c_str(), ListIdler, this, &address) != 0)
        return fail("host not found: " + fOptions.host);
    std::vector<conference_t> list;
    if (getconferences(address, fOptions.port, BindAddress(), &list, ListIdler, this) != 0)
        return fail("no conference list from " + fOptions.host);
    // The array is built by hand: size above 1 means an element is already written, so a separator
    // goes before the next; an empty list gives "[]".
    std::string conferences = "[";
    for (const conference_t& conference : list) {
        if (conferences.size() > 1)
            conferences += ", ";
        conferences += "{\"id\": " + std::to_string(conference.id) +
                       ", \"description\": " + JsonQuote(MacRomanToUtf8(conference.description)) +
                       "}";
    }
    Emit(JsonLine("conferences")
             .Text("host", fOptions.host)
             .Integer("port", fOptions.port)
             .Raw("conferences", conferences + "]")
             .Finish());
    return 0;
}

int CCliClient::Listen(CPlainLoop& loop) {
    // The direct-call listener lives only for this mode; it consults fDenyList and this host's
    // answers.
    CDirectCalls calls(*fConference, fDenyList, *this);
    DoStartRepeating(0);
    while (!fQuitAsked) {
        loop.WaitAndRunPass();
        // A quit command or an ended call sets fDisconnect; the session is closed only if it still
        // exists, and the flag is cleared so the next call runs.
        if (fDisconnect && fConference->HasSession())
            fConference->Close(EConferenceEnd::kClosedByUser);
        fDisconnect = false;  // a call ended: we listen again
    }
    DoStopRepeating();
    fConference->Close(EConferenceEnd::kClosedByUser);
    return 0;
}

std::string CCliClient::CallNickname() const {
    return Utf8ToMacRoman(fOptions.nickname);
}

IDirectCallHost::answer_t CCliClient::AnswerCall(const incoming_call_t& call) {
    Emit(JsonLine("call")
             .MacText("name", call.name)
             .Text("address", AddressToDotted(call.address))
             .Integer("port", call.port)
             .Finish());
    answer_t answer;
    // Any --answer value other than accept or deny ignores the call.
    answer.decision = fOptions.answer == "accept" ? kAccept
                      : fOptions.answer == "deny" ? kDeny
                                                  : kIgnore;
    answer.transmitKbps = fOptions.sendKbps;
    answer.receiveKbps = fOptions.recvKbps;
    return answer;
}

void CCliClient::ListenerChanged(bool listening, uint16_t port) {
    // Only the start of listening, with its port, is reported.
    if (!listening)
        return;
    Emit(JsonLine("listening")
             .Text("address", AddressToDotted(BindAddress()))
             .Integer("port", port)
             .Finish());
}

void CCliClient::CallTurnedAway(const incoming_call_t& call) {
    Emit(JsonLine("call-turned-away")
             .MacText("name", call.name)
             .Text("address", AddressToDotted(call.address))
             .Text("reason", "denied")
             .Finish());
}

void CCliClient::CallAnswered(const incoming_call_t& call, uint32_t decision) {
    // A decision other than the three known ones is reported as "none".
    const char* answer = decision == kAccept   ? "accept"
                         : decision == kDeny   ? "deny"
                         : decision == kIgnore ? "ignore"
                                               : "none";
    Emit(JsonLine("call-answered")
             .MacText("name", call.name)
             .Text("address", AddressToDotted(call.address))
             .Text("answer", answer)
             .Finish());
}

void CCliClient::ConferenceCreated(CConnection& session) {
    // A fresh video handler per session; in listen mode it replaces the previous call's.
    fVideo = std::make_unique<CCliVideo>(fOptions, [this](const std::string& line) { Emit(line); });
    if (const std::string error = fVideo->Attach(session); !error.empty())
        Emit(JsonLine("error").Text("error", error).Finish());
    // Incoming audio is decoded only when it is recorded.
    if (!fOptions.recordAudio.empty())
        session.Roster().SetAudioDecoderFactory(MakeAudioDecoder);
    // Talking or listening makes us audio-capable: our records announce the codec we send.
    if (fMicrophone) {
        // A microphone takes precedence over --send-audio, which is used only without one.
        fMicrophone->Attach(session);
    } else if (!fOptions.sendAudio.empty()) {
        session.SetAudioComponent(uint8_t(GetAnnouncedCodec(fOptions.codecSelection)));
        fSender =
            std::make_unique<CAudioSender>(session, fOptions.codecSelection, std::move(fSpeech));
    } else if (!fOptions.recordAudio.empty()) {
        // Only recording: we announce audio capability without a codec we send.
        session.SetAudioComponent(uint8_t(kAudioCodecNone));
    }
}

void CCliClient::ConferenceConnected(CConnection& session) {
    Emit(JsonLine("connected")
             .Text("host", session.GetHost())
             .Text("reflector", session.GetRefIPAddr())
             .Integer("port", fOptions.port)
             .Integer("conference", session.GetConferenceId())
             .Bool("direct", session.IsDirect())
             .Text("local_address", session.GetLocalIP())
             .Integer("local_port", session.GetLocalPort())
             .MacText("nickname", session.GetMyNickName())
             .Finish());
}

void CCliClient::ConferenceClosing(CConnection&) {
    // Detaching everything here, while the session still exists, keeps video, sender and
    // microphone from using it as it closes.
    if (fVideo)
        fVideo->Detach();  // no frame is queued while the session closes
    if (fSender)
        fSender->Stop();  // its threads send through the session
    if (fMicrophone)
        fMicrophone->Detach();
}

void CCliClient::ConferenceFailed(EConferenceEnd reason, std::string_view detail) {
    // A cancelled start is the user's quit, so it is reported as closed only, without an error.
    if (reason == EConferenceEnd::kCancelled) {
        Emit(JsonLine("closed").Text("reason", ClosedReason(reason)).Finish());
        return;
    }
    std::string error = std::string("could not join: ") + ConferenceEndName(reason);
    if (!detail.empty())
        error += ": " + MacRomanToUtf8(detail);
    Emit(JsonLine("error").Text("error", error).Text("reason", ConferenceEndName(reason)).Finish());
    Emit(JsonLine("closed").Text("reason", ClosedReason(reason)).Finish());
}

void CCliClient::ConferenceClosed(EConferenceEnd reason, std::string_view) {
    // Ends Run's loop; in listen mode it marks the call as over.
    fDisconnect = true;
    Emit(JsonLine("closed").Text("reason", ClosedReason(reason)).Finish());
}

void CCliClient::PostCommand(std::string line) {
    // quit is acted on twice: here at once, cancelling a start in progress and ending Listen
    // through fQuitAsked, and queued below so Obey ends a running session.
    if (line == "quit") {
        fQuitAsked = true;
        fConference->Cancel();
    }
    {
        std::lock_guard<std::mutex> lock(fCommandsLock);
        fCommands.push_back(std::move(line));
    }
    // Wakes the main loop so the command is obeyed without waiting for another event.
    CRepeaterLoop::Main().Wake();
}

void CCliClient::DoSpendTime() {
    std::deque<std::string> commands;
    {
        std::lock_guard<std::mutex> lock(fCommandsLock);
        commands.swap(fCommands);
    }
    for (const std::string& command : commands) {
        if (fDisconnect)
            break;
        Obey(command);
    }
    if (!fDisconnect)
        PollAudio();
}

void CCliClient::PollAudio() {
    if (fMicrophone)
        fMicrophone->Poll(NowMillis());
    CConnection* session = Session();
    if (!session)
        return;
    // Our talk starts once somebody listens, so that none of it is spoken to nobody.
    if (fSender && fSender->GetStartMs() == 0 && session->HasListeners()) {
        // A sender that cannot start is dropped, so the start is not retried on every pass.
        if (fSender->Start() != 0) {
            Emit(JsonLine("error")
                     .Text("error",
                           "cannot open the " + CodecName(fOptions.codecSelection) + " encoder")
                     .Finish());
            fSender.reset();
        } else {
            Emit(JsonLine("audio-send")
                     .Text("state", "started")
                     .Text("codec", CodecName(fOptions.codecSelection))
                     .Integer("start_ms", fSender->GetStartMs())
                     .Finish());
        }
    }
    // The finished event is emitted only once.
    if (fSender && fSender->IsFinished() && !fSendReported) {
        fSendReported = true;
        Emit(JsonLine("audio-send")
                 .Text("state", "finished")
                 .Text("codec", CodecName(fOptions.codecSelection))
                 .Integer("frames", fSender->GetFrames())
                 .Integer("datagrams", fSender->GetDatagrams())
                 .Finish());
    }

    const int64_t now = NowMillis();
    // A change in a participant's datagram count marks activity: the first change reports started,
    // and 1000 ms without one reports stopped. A count last rising at 5000 ms reports stopped on
    // the first pass at or after 6000 ms.
    session->Roster().ForEach([&](CClient& client) {
        // A new participant gets a zeroed entry, so one with no datagrams yet matches it and stays
        // unreported.
        heard_t& heard = fHeard[client.GetAddress()];
        if (client.GetAudioDatagrams() != heard.datagrams) {
            heard.datagrams = client.GetAudioDatagrams();
            heard.changedMs = now;
            if (!heard.active) {
                heard.active = true;
                ReportHeard(client, "started");
            }
        } else if (heard.active && now - heard.changedMs >= kAudioQuietMs) {
            heard.active = false;
            ReportHeard(client, "stopped");
        }
    });
}

void CCliClient::ReportHeard(CClient& client, const char* state) {
    JsonLine line("audio");
    line.MacText("participant", client.GetUserName())
        .Text("address", AddressToDotted(client.GetAddress()))
        .Text("codec", CodecName(client.GetAudioCodec()))
        .Integer("datagrams", client.GetAudioDatagrams())
        .Integer("losses", client.GetAudioLosses())
        .Text("state", state);
    // The file fields appear only for recorded participants, and the timing only once samples
    // arrived.
    if (auto it = fRecorders.find(client.GetAddress()); it != fRecorders.end()) {
        line.Text("file", it->second->GetPath());
        // When the first sound was played, on the clock every process of this machine shares.
        if (const int64_t first = it->second->GetStartMs(); first > 0)
            line.Integer("first_ms", first).Integer("late_ms_max", it->second->GetLateMsMax());
    }
    Emit(line.Finish());
}

std::string CCliClient::RecordingPath(const CClient& client) const {
    const std::filesystem::path folder(fOptions.recordAudio);
    const std::string file = RecordingFileName(MacRomanToUtf8(client.GetUserName()));
    std::string path = (folder / file).string();
    // Two participants named Ann give Ann.wav and then Ann-10.0.0.2.wav: the name's last four
    // bytes are cut and the address and .wav appended.
    for (const auto& [address, recorder] : fRecorders) {
        if (recorder->GetPath() == path) {
            // Two participants of one name: the address tells them apart.
            const std::string stem = file.substr(0, file.size() - 4);
            return (folder / (stem + "-" + AddressToDotted(client.GetAddress()) + ".wav")).string();
        }
    }
    return path;
}

void CCliClient::Obey(const std::string& command) {
    // The verb ends at the first space: "chat hello there" gives verb chat and rest "hello there";
    // "stats" gives an empty rest.
    const size_t space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
    CConnection* session = Session();
    // Without a session every command is ignored here; quit still acts through PostCommand.
    if (verb.empty() || !session)
        return;
    if (verb == "quit") {
        fDisconnect = true;
    } else if (verb == "chat") {
        session->SendChat(nullptr, Utf8ToMacRoman(rest));
    } else if (verb == "private") {
        // The recipient is the first word of the rest and the text everything after the next
        // space, empty if there is none.
        const size_t nameEnd = rest.find(' ');
        const std::string name = Utf8ToMacRoman(rest.substr(0, nameEnd));
        const std::string text = nameEnd == std::string::npos ? "" : rest.substr(nameEnd + 1);
        CClient* recipient = session->Roster().FindByName(name);
        if (!recipient) {
            Emit(JsonLine("error")
                     .Text("error", "no participant called " + rest.substr(0, nameEnd))
                     .Finish());
            return;
        }
        session->SendChat(recipient, Utf8ToMacRoman(text));
    } else if (verb == "stats") {
        EmitStats();
    } else if (fMicrophone && fMicrophone->Obey(verb)) {
    } else if (fVideo && fVideo->Obey(verb, rest)) {
    } else {
        Emit(JsonLine("error").Text("error", "unknown command: " + verb).Finish());
    }
}

void CCliClient::EmitStats() {
    CConnection* session = Session();
    // Reached only from Obey, which has already checked that a session exists.
    const netstat_t stats = session->GetNetStats();
    CRateControl& rates = session->RateControl();
    Emit(JsonLine("stats")
             .Integer("participants", int64_t(session->Roster().Count()))
             .Integer("participants_dropped", int64_t(session->Roster().GetDroppedRecords()))
             .Integer("sent_packets", stats.sentPackets)
             .Integer("sent_bytes", stats.sentBytes)
             .Integer("recv_packets", stats.recvPackets)
             .Integer("recv_bytes", stats.recvBytes)
             .Integer("send_errors", stats.sendErrors)
             .Number("send_rate_kbps", rates.GetCurrentSend())
             .Number("max_send_kbps", rates.GetMaxSend())
             .Number("send_loss", stats.sendLoss)
             .Number("recv_loss", stats.recvLoss)
             .Integer("rtt_ms", session->GetRTTmsecs())
             .Integer("retransmissions", stats.retransmissions)
             .Integer("dropped_frames", stats.droppedFrames)
             .Integer("dropped_datagrams", stats.droppedDatagrams)
             .Integer("items_requested", stats.itemsRequested)
             .Integer("record_version", session->GetRecordVersion())
             .Finish());
}

void CCliClient::ConferenceNotice(ENotice kind, std::string_view text) {
    // A refusal and a message of the day arrive through the same notice and differ only in the
    // event name.
    if (kind == ENotice::kRefusal) {
        Emit(JsonLine("refused").MacText("text", text).Finish());
        return;
    }
    Emit(JsonLine("motd").MacText("text", text).Finish());
}

void CCliClient::ClientArrived(CClient& client) {
    Emit(Participant("participant-joined", client).Finish());
    if (fOptions.recordAudio.empty())
        return;
    auto recorder = std::make_unique<CAudioRecorder>(RecordingPath(client));
    // The recorder becomes the participant's audio sink and is kept by address so ClientLeaving
    // can close it.
    client.GetAudioSink().Set(recorder.get());
    fRecorders[client.GetAddress()] = std::move(recorder);
}

void CCliClient::ParticipantLimitReached(size_t limit) {
    Emit(JsonLine("participant-limit").Integer("limit", int64_t(limit)).Finish());
}

void CCliClient::ClientChanged(CClient& client) {
    Emit(Participant("participant-updated", client).Finish());
}

void CCliClient::ClientLeaving(CClient& client, ELeave reason) {
    if (fVideo)
        fVideo->ClientLeaving(client);
    // Detaching first means no delivery is writing into the recorder when it is closed and
    // destroyed below.
    client.GetAudioSink().Set(nullptr);  // waits for a delivery in progress
    // "ended" is reported only for participants tracked in fHeard that sent some audio.
    if (fHeard.count(client.GetAddress()) && client.GetAudioDatagrams() > 0)
        ReportHeard(client, "ended");
    fHeard.erase(client.GetAddress());
    if (auto it = fRecorders.find(client.GetAddress()); it != fRecorders.end()) {
        it->second->Close();
        fRecorders.erase(it);
    }
    // When the whole session ends, no participant-left events are emitted; the closed event covers
    // them.
    if (reason == ELeave::kSessionEnded)
        return;
    Emit(JsonLine("participant-left")
             .MacText("name", client.GetUserName())
             .Text("address", AddressToDotted(client.GetAddress()))
             .Text("reason", LeaveReason(reason))
             .Finish());
}

void CCliClient::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                          std::string_view text) {
    JsonLine line("chat-sent");
    line.MacText("sender", sender);
    // A null target marks a message sent to everyone.
    if (recipient)
        line.MacText("target", *recipient);
    else
        line.Null("target");
    Emit(line.MacText("text", text).Finish());
}

void CCliClient::ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                              std::string_view text) {
    JsonLine line("chat");
    line.MacText("sender", sender);
    // A private message received names no recipient on the wire: it was for us.
    if (recipient)
        line.MacText("target", Session() ? Session()->GetMyNickName() : std::string());
    else
        line.Null("target");
    Emit(line.Bool("private", recipient.has_value()).MacText("text", text).Finish());
}
