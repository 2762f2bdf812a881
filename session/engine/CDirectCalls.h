#pragma once

#include <cstdint>

#include "foundation/CPeriodical.h"
#include "session/CListener.h"
#include "session/engine/IConferenceObserver.h"
#include "session/engine/IDirectCallHost.h"

class CConference;

// Direct calls while no session runs: the listener is kept on the standard port when the
// 'LSTN' preference wants it (a while after the last session ended, so the caller's last
// datagrams are not taken for a call), each call is put to the program, an accepted one
// becomes a direct session of the conference, and a refused caller gets our close record so
// it stops calling. Any session start stops the listener.
//
// Threads: main thread; the listener's own thread only examines datagrams.
class CDirectCalls : public CPeriodical, private IConferenceObserver {
public:
    static constexpr double kListenAfterSeconds = 9;

    CDirectCalls(CConference& conference, ICallerDenyList& denyList, IDirectCallHost& host);
    ~CDirectCalls() override;
    CDirectCalls(const CDirectCalls&) = delete;
    CDirectCalls& operator=(const CDirectCalls&) = delete;

    // The decision on a waiting call: kNone when none waits, kDisabled when the listener was
    // switched off meanwhile, else the user's answer. A denied caller's name joins the deny
    // list; a refused caller is sent our close record; the listener stops after any answer.
    uint32_t Accept(incoming_call_t* call, int* transmitKbps, int* receiveKbps);

    CListener& Listener() { return fListener; }
    void DoSpendTime() override;

private:
    void StartListening();
    void StopListening();
    void Refuse(const incoming_call_t& call);
    void StartCall(const incoming_call_t& call, int transmitKbps, int receiveKbps);

    // IConferenceObserver
    void ConferenceCreated(CConnection&) override { StopListening(); }
    void ConferenceFailed(EConferenceEnd, std::string_view) override { fListener.StartIdle(); }
    void ConferenceClosed(EConferenceEnd, std::string_view) override { fListener.StartIdle(); }

    CConference& fConference;
    ICallerDenyList& fDenyList;
    IDirectCallHost& fHost;
    CListener fListener;
    bool fAnswering = false;      // the host's dialog runs passes of its own
    uint32_t fLastAttemptMs = 0;  // a port held by others is tried again once a second
    bool fAttempted = false;
};
