#include "cli/CCliClient.h"

#include <arpa/inet.h>

#include <cstdio>

#include "cli/JsonLine.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "foundation/MacRoman.h"
#include "framework/CPlainLoop.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/NetUtils.h"
#include "session/engine/CConnection.h"

namespace {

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

JsonLine Participant(std::string_view event, const CClient& client) {
    JsonLine line(event);
    line.MacText("name", client.GetUserName())
        .Text("address", AddressToDotted(client.GetAddress()))
        .MacText("version", client.GetVersionString())
        .Bool("sending_video", client.GetSendMode() == kSendModeVideo)
        .Bool("wants_video", client.WantsVideo());
    return line;
}

}  // namespace

CCliClient::CCliClient(cli_options_t options) : fOptions(std::move(options)) {}

CCliClient::~CCliClient() {
    DoStopRepeating();
}

void CCliClient::Emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

uint32_t CCliClient::BindAddress() const {
    return fOptions.bindAddress.empty() ? 0 : inet_addr(fOptions.bindAddress.c_str());
}

int CCliClient::IdleWhileStarting(void* self) {
    auto* client = static_cast<CCliClient*>(self);
    if (client->fDisconnect)
        return 1;
    return NowMillis() > client->fStartDeadlineMs ? 1 : 0;
}

int CCliClient::Run(CPlainLoop& loop) {
    fLoop = &loop;
    session_target_t target;
    target.description = fOptions.host;
    target.host = fOptions.host;
    target.port = fOptions.port;
    target.conferenceId = fOptions.conferenceId;
    target.maxSend = fOptions.sendKbps;
    target.maxRecv = fOptions.recvKbps;

    fSession = new CConnection(*this, *this, *this, *this, fMaxPacketLength,
                               Utf8ToMacRoman(fOptions.nickname), target);
    fSession->RefAdd();  // ours, besides the session's own
    fSession->Roster().SetObserver(this);
    fSession->SetSendMode(0);

    fStartDeadlineMs = NowMillis() + int64_t(fOptions.timeoutSeconds) * 1000;
    if (fSession->StartSession(IdleWhileStarting, this) != 0) {
        if (fEndReason.empty())
            fEndReason = fSession->IsConnected() ? "ended" : "no-answer";
        Finish(fEndReason);
        return 1;
    }
    Emit(JsonLine("connected")
             .Text("host", fOptions.host)
             .Text("reflector", fSession->GetRefIPAddr())
             .Integer("port", fOptions.port)
             .Integer("conference", fOptions.conferenceId)
             .Text("local_address", fSession->GetLocalIP())
             .Integer("local_port", fSession->GetLocalPort())
             .MacText("nickname", fSession->GetMyNickName())
             .Finish());

    DoStartRepeating(0);
    while (!fDisconnect)
        loop.WaitAndRunPass();
    Finish(fEndReason.empty() ? "quit" : fEndReason);
    return 0;
}

void CCliClient::Finish(const std::string& reason) {
    DoStopRepeating();
    if (fSession) {
        // The close records go out now; the drain that follows runs on its own thread.
        fSession->Close(true);
        fSession->RefDel();
        fSession = nullptr;
    }
    Emit(JsonLine("closed").Text("reason", reason).Finish());
}

void CCliClient::PostCommand(std::string line) {
    {
        std::lock_guard<std::mutex> lock(fCommandsLock);
        fCommands.push_back(std::move(line));
    }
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
}

void CCliClient::Obey(const std::string& command) {
    const size_t space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
    if (verb.empty())
        return;
    if (verb == "quit") {
        fDisconnect = true;
    } else if (verb == "chat") {
        fSession->SendChat(nullptr, Utf8ToMacRoman(rest));
    } else if (verb == "private") {
        const size_t nameEnd = rest.find(' ');
        const std::string name = Utf8ToMacRoman(rest.substr(0, nameEnd));
        const std::string text = nameEnd == std::string::npos ? "" : rest.substr(nameEnd + 1);
        CClient* recipient = fSession->Roster().FindByName(name);
        if (!recipient) {
            Emit(JsonLine("error")
                     .Text("error", "no participant called " + rest.substr(0, nameEnd))
                     .Finish());
            return;
        }
        fSession->SendChat(recipient, Utf8ToMacRoman(text));
    } else if (verb == "stats") {
        EmitStats();
    } else {
        Emit(JsonLine("error").Text("error", "unknown command: " + verb).Finish());
    }
}

void CCliClient::EmitStats() {
    const netstat_t stats = fSession->GetNetStats();
    CRateControl& rates = fSession->RateControl();
    Emit(JsonLine("stats")
             .Integer("participants", int64_t(fSession->Roster().Count()))
             .Integer("sent_packets", stats.sentPackets)
             .Integer("sent_bytes", stats.sentBytes)
             .Integer("recv_packets", stats.recvPackets)
             .Integer("recv_bytes", stats.recvBytes)
             .Integer("send_errors", stats.sendErrors)
             .Number("send_rate_kbps", rates.GetCurrentSend())
             .Number("max_send_kbps", rates.GetMaxSend())
             .Number("send_loss", stats.sendLoss)
             .Number("recv_loss", stats.recvLoss)
             .Integer("rtt_ms", fSession->GetRTTmsecs())
             .Integer("retransmissions", stats.retransmissions)
             .Integer("items_requested", stats.itemsRequested)
             .Integer("record_version", fSession->GetRecordVersion())
             .Finish());
}

void CCliClient::HostNotFound(std::string_view host) {
    fEndReason = "host-not-found";
    Emit(JsonLine("error").Text("error", "host not found: " + std::string(host)).Finish());
}

void CCliClient::ShowMessage(EMessage kind, std::string_view text) {
    if (kind == EMessage::kRefusal) {
        fEndReason = "refused";
        Emit(JsonLine("refused").MacText("text", text).Finish());
        return;
    }
    Emit(JsonLine("motd").MacText("text", text).Finish());
}

void CCliClient::DisconnectSoon() {
    fDisconnect = true;
    CRepeaterLoop::Main().Wake();
}

int CCliClient::AskAddressMismatch(uint32_t, uint32_t) {
    return 901;
}

void CCliClient::ClientArrived(CClient& client) {
    Emit(Participant("participant-joined", client).Finish());
}

void CCliClient::ClientChanged(CClient& client) {
    Emit(Participant("participant-updated", client).Finish());
}

void CCliClient::ClientLeaving(CClient& client, ELeave reason) {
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
        line.MacText("target", fSession ? fSession->GetMyNickName() : std::string());
    else
        line.Null("target");
    Emit(line.Bool("private", recipient.has_value()).MacText("text", text).Finish());
}
