#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CMemoryDenyList.h"
#include "cli/CliOptions.h"
#include "foundation/CPeriodical.h"
#include "participants/IRosterObserver.h"
#include "session/CMaxPacketLength.h"
#include "session/engine/IConferenceHost.h"
#include "session/engine/IConferenceObserver.h"
#include "session/engine/IConferenceSettings.h"
#include "session/engine/IDirectCallHost.h"

class CAudioRecorder;
class CAudioSender;
class CCliMicrophone;
class CCliVideo;
class CConference;
class CConnection;
class CPlainLoop;

// The headless client: one conference, driven by commands on standard input, reporting every
// event as a line of JSON on standard output. Main thread, except PostCommand.
class CCliClient : public CPeriodical,
                   private IConferenceHost,
                   private IConferenceObserver,
                   private IConferenceSettings,
                   private IRosterObserver,
                   private IDirectCallHost {
public:
    explicit CCliClient(cli_options_t options);
    ~CCliClient() override;

    // Reads the speech to send, opens the microphone and makes the recording folder: 0, or
    // -1 and why.
    int PrepareAudio(std::string* error);
    // Joins, runs until quit, end of input or the session ends; the exit status.
    int Run(CPlainLoop& loop);

    // Any thread: a command line from standard input. "quit" also makes a start in progress
    // give up at once.
    void PostCommand(std::string line);

    void DoSpendTime() override;

private:
    void Emit(const std::string& line);
    // --list-conferences: prints the list, or the error; the exit status.
    int ListConferences();
    static int ListIdler(void* self);
    // --listen: takes calls until quit or the end of input.
    int Listen(CPlainLoop& loop);
    void Obey(const std::string& command);
    void EmitStats();
    void PollAudio();
    void ReportHeard(CClient& client, const char* state);
    std::string RecordingPath(const CClient& client) const;

    // IConferenceHost
    int IdleWhileStarting(int elapsedSeconds, int timeoutSeconds) override;
    int AskAddressMismatch(uint32_t, uint32_t, std::string_view) override {
        return kAnswerCancel;  // nobody to ask: keep our address
    }

    // IConferenceObserver
    void ConferenceCreated(CConnection& session) override;
    void ConferenceConnected(CConnection& session) override;
    void ConferenceNotice(ENotice kind, std::string_view text) override;
    void ConferenceClosing(CConnection& session) override;
    void ConferenceFailed(EConferenceEnd reason, std::string_view detail) override;
    void ConferenceClosed(EConferenceEnd reason, std::string_view detail) override;
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    // IConferenceSettings: the preferences' defaults, and what the command line chose.
    int PacketSize() const override { return fOptions.packetSize; }
    bool FixAddressMismatch() const override { return false; }
    bool UseRTP() const override { return fOptions.rtp; }
    uint32_t StoredPublicAddress() const override { return 0; }
    void StorePublicAddress(uint32_t) override {}
    uint32_t BindAddress() const override;
    int ConnectionTimeoutSeconds() const override { return fOptions.timeoutSeconds; }
    int SessionTimeoutSeconds() const override { return 0; }  // the reflector may go quiet
    int ClientTTLSeconds() const override { return fOptions.ttlSeconds; }
    bool AutoOpenVideo() const override { return fOptions.viewAll; }
    bool AutoFilterChat() const override { return false; }
    bool TypingIndicator() const override { return false; }

    // IRosterObserver
    void ClientArrived(CClient& client) override;
    void ClientChanged(CClient& client) override;
    void ClientLeaving(CClient& client, ELeave reason) override;
    void ParticipantLimitReached(size_t limit) override;

    // IDirectCallHost
    bool ListenerEnabled() const override { return true; }
    uint32_t ListenAddress() const override { return BindAddress(); }
    std::string CallNickname() const override;
    answer_t AnswerCall(const incoming_call_t& call) override;
    void ListenerChanged(bool listening, uint16_t port) override;
    void CallTurnedAway(const incoming_call_t& call) override;
    void CallAnswered(const incoming_call_t& call, uint32_t decision) override;

    // The session while it runs (the conference's), else null.
    CConnection* Session() const;

    cli_options_t fOptions;
    CMaxPacketLength fMaxPacketLength;
    std::unique_ptr<CConference> fConference;
    std::atomic<bool> fQuitAsked{false};  // set by PostCommand's thread
    bool fDisconnect = false;
    CMemoryDenyList fDenyList;
    int64_t fListDeadlineMs = 0;

    std::unique_ptr<CCliVideo> fVideo;

    std::mutex fCommandsLock;
    std::deque<std::string> fCommands;

    // Audio: what we talk, and what each participant was heard saying.
    struct heard_t {
        int datagrams = 0;
        int64_t changedMs = 0;
        bool active = false;
    };
    std::vector<int16_t> fSpeech;
    std::unique_ptr<CAudioSender> fSender;
    std::unique_ptr<CCliMicrophone> fMicrophone;  // --microphone; goes before the conference
    bool fSendReported = false;
    std::map<uint32_t, std::unique_ptr<CAudioRecorder>> fRecorders;
    std::map<uint32_t, heard_t> fHeard;
};
