#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "foundation/CPeriodical.h"
#include "participants/IRosterContext.h"
#include "participants/IRosterObserver.h"
#include "session/CMaxPacketLength.h"
#include "session/engine/IChatSink.h"
#include "session/engine/ISessionHost.h"

class CAudioRecorder;
class CAudioSender;
class CCliVideo;
class CConnection;
class CPlainLoop;

// The headless client: one session, driven by commands on standard input, reporting every
// event as a line of JSON on standard output.
class CCliClient : public CPeriodical,
                   private ISessionHost,
                   private ISessionSettings,
                   private IRosterContext,
                   private IRosterObserver,
                   private IChatSink {
public:
    explicit CCliClient(cli_options_t options);
    ~CCliClient() override;

    // Reads the speech to send and makes the recording folder: 0, or -1 and why.
    int PrepareAudio(std::string* error);
    // Joins, runs until quit, end of input or the session ends; the exit status.
    int Run(CPlainLoop& loop);

    // Any thread: a command line from standard input.
    void PostCommand(std::string line);

    void DoSpendTime() override;

private:
    void Emit(const std::string& line);
    void Obey(const std::string& command);
    void EmitStats();
    void Finish(const std::string& reason);
    void PollAudio();
    void ReportHeard(CClient& client, const char* state);
    std::string RecordingPath(const CClient& client) const;

    // ISessionHost
    void HostNotFound(std::string_view host) override;
    void ShowMessage(EMessage kind, std::string_view text) override;
    void DisconnectSoon() override;
    int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) override;

    // ISessionSettings
    int PacketSize() const override { return 1472; }
    bool FixAddressMismatch() const override { return false; }
    bool UseRTP() const override { return false; }
    uint32_t StoredPublicAddress() const override { return 0; }
    void StorePublicAddress(uint32_t) override {}
    uint32_t BindAddress() const override;

    // IRosterContext
    int ClientTTLSeconds() const override { return fOptions.ttlSeconds; }
    bool AutoOpenVideo() const override { return fOptions.viewAll; }
    bool AutoFilterChat() const override { return false; }
    bool TypingIndicator() const override { return false; }
    bool IsChatFiltered(std::string_view) const override { return false; }
    void AddToChatFilter(std::string_view) override {}
    // Without a camera the viewing wishes alone (--view-all, view) decide whom we watch.
    bool LocalSourceIsDefault() const override { return false; }
    bool IsTypingTo(const CClient&) const override { return false; }
    uint32_t LoadSortOrder() const override { return 0; }
    void SaveSortOrder(uint32_t) override {}

    // IRosterObserver
    void ClientArrived(CClient& client) override;
    void ClientChanged(CClient& client) override;
    void ClientLeaving(CClient& client, ELeave reason) override;

    // IChatSink
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    static int IdleWhileStarting(void* self);

    cli_options_t fOptions;
    CMaxPacketLength fMaxPacketLength;
    CConnection* fSession = nullptr;
    CPlainLoop* fLoop = nullptr;
    int64_t fStartDeadlineMs = 0;
    std::string fEndReason;
    std::atomic<bool> fDisconnect{false};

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
    bool fSendReported = false;
    std::map<uint32_t, std::unique_ptr<CAudioRecorder>> fRecorders;
    std::map<uint32_t, heard_t> fHeard;
};
