/*
 * Drives the direct-call listener from a periodic main-thread task. Each pass reports callers the
 * listener turned away and takes at most one waiting call to the host. An accepted call becomes a
 * direct session when none exists; otherwise the listener restarts once idle long enough.
 * Conference notifications stop it when a session starts and begin its idle period when one fails
 * or closes.
 */
#include "session/engine/CDirectCalls.h"

#include <array>

#include "session/InterfaceAddress.h"
#include "session/NetUtils.h"
#include "session/OpenContinue.h"
#include "session/engine/CConference.h"

namespace {

constexpr uint32_t kRetryMs = 1000;
constexpr int kCloseRecords = 3;

}  // namespace

CDirectCalls::CDirectCalls(CConference& conference, ICallerDenyList& denyList,
                           IDirectCallHost& host)
    : fConference(conference), fDenyList(denyList), fHost(host), fListener(denyList) {
    fConference.AddObserver(this);
    DoStartRepeating(0);
}

CDirectCalls::~CDirectCalls() {
    // The periodic pass stops before anything else is torn down, so no pass runs against a stopped
    // listener.
    DoStopRepeating();
    fConference.RemoveObserver(this);
    fListener.Stop();
}

void CDirectCalls::StartListening() {
    const uint32_t now = uptime();
    // fAttempted lets the first attempt run even when uptime is still below 1000 ms, since
    // fLastAttemptMs starts at 0.
    if (fAttempted && now - fLastAttemptMs < kRetryMs)
        return;
    fAttempted = true;
    fLastAttemptMs = now;
    // Only a successful start is reported; a failure leaves the listener off until an attempt at
    // least a second later.
    if (fListener.Start(fHost.ListenAddress()) == 0)
        fHost.ListenerChanged(true, fListener.GetPort());
}

void CDirectCalls::StopListening() {
    if (!fListener.Listens())
        return;
    fListener.Stop();
    fHost.ListenerChanged(false, 0);
}

uint32_t CDirectCalls::Accept(incoming_call_t* call, int* transmitKbps, int* receiveKbps) {
    std::optional<incoming_call_t> waiting = fListener.TakeCall();
    if (!waiting)
        return IDirectCallHost::kNone;
    // A call arriving after the preference was switched off goes to the listener's Answer without
    // reaching the host.
    if (!fHost.ListenerEnabled()) {
        fListener.Answer();
        return IDirectCallHost::kDisabled;
    }
    // DoSpendTime returns at once while this is set, so passes run by the host's dialog cannot
    // take a second call.
    fAnswering = true;
    const IDirectCallHost::answer_t answer = fHost.AnswerCall(*waiting);
    fAnswering = false;
    *call = *waiting;
    // Decisions other than accept, deny or ignore become kNone; only accept writes the rates.
    uint32_t decision = answer.decision;
    if (decision == IDirectCallHost::kDeny)
        fDenyList.Deny(waiting->name);
    // A denied caller is listed and refused, an ignored one only refused.
    if (decision == IDirectCallHost::kDeny || decision == IDirectCallHost::kIgnore)
        Refuse(*waiting);
    if (decision == IDirectCallHost::kAccept) {
        *transmitKbps = answer.transmitKbps;
        *receiveKbps = answer.receiveKbps;
    } else if (decision != IDirectCallHost::kDeny && decision != IDirectCallHost::kIgnore) {
        decision = IDirectCallHost::kNone;
    }
    // The caller's records queued meanwhile would ring again: a new listener starts clean.
    StopListening();
    fHost.CallAnswered(*waiting, decision);
    return decision;
}

void CDirectCalls::Refuse(const incoming_call_t& call) {
    // Our close record, from the port the caller called, ends its attempt at once.
    uint32_t ourAddress = fHost.ListenAddress();
    // Without a configured listen address, the record's source is the local interface that routes
    // to the caller.
    if (ourAddress == 0)
        getinterfaceaddressbydest(call.address, &ourAddress, nullptr, nullptr);
    const std::string nickname = fHost.CallNickname();
    oc_build_t build;
    build.source = {fListener.GetPort(), ourAddress, 1};
    build.message = kMessageClose;
    build.nickname = nickname;
    std::array<uint8_t, kOpenContinueFixedSize> record{};
    const size_t length = BuildOpenContinue(build, record);
    for (int i = 0; i < kCloseRecords; ++i)
        fListener.SendTo({record.data(), length}, call.address, call.port);
    // Like a session's end: the next call is heard only after a while.
    fListener.StartIdle();
}

// The caller's dotted address is both description and host, and the session answers the caller's
// own port.
void CDirectCalls::StartCall(const incoming_call_t& call, int transmitKbps, int receiveKbps) {
    session_target_t target;
    target.description = AddressToDotted(call.address);
    target.host = target.description;
    target.port = call.port;
    target.maxSend = transmitKbps;
    target.maxRecv = receiveKbps;
    fConference.StartDirect(fHost.CallNickname(), target);
}

void CDirectCalls::DoSpendTime() {
    if (fAnswering)
        return;
    for (const incoming_call_t& call : fListener.TakeTurnedAway())
        fHost.CallTurnedAway(call);
    incoming_call_t call;
    int transmitKbps = 0;
    int receiveKbps = 0;
    // If a session appeared while the host answered, the accepted call is dropped and the pass
    // ends at the next check.
    if (Accept(&call, &transmitKbps, &receiveKbps) == IDirectCallHost::kAccept &&
        !fConference.HasSession()) {
        StartCall(call, transmitKbps, receiveKbps);
        return;
    }
    if (fConference.HasSession())
        return;
    if (!fHost.ListenerEnabled()) {
        StopListening();
        return;
    }
    // Listening resumes only after more than 9 idle seconds, so 10 s after a session closed it
    // starts.
    if (!fListener.Listens() && fListener.IdleSeconds() > kListenAfterSeconds)
        StartListening();
}
