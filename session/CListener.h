#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "session/CUDPSock.h"
#include "session/IncomingCall.h"
#include "session/KorvanaHeader.h"

// Waits on the standard port, while no session runs, for clients calling us directly. Its
// thread examines each datagram; a call from a caller not denied waits there until the main
// thread has decided on it, and meanwhile no other datagram is looked at.
//
// Threads: Start, Stop, TakeCall, Answer, SendTo, TakeTurnedAway, StartIdle and IdleSeconds
// are for the main thread; the listening thread shares the call under the lock.
class CListener {
public:
    static constexpr size_t kTurnedAwayKept = 16;

    explicit CListener(ICallerDenyList& denyList);
    ~CListener();
    CListener(const CListener&) = delete;
    CListener& operator=(const CListener&) = delete;

    // Listens on `port` of `bindAddress` (network order, 0 = any): 0, or -1 when the port
    // could not be had (another program or a session holds it; try again later).
    int Start(uint32_t bindAddress, uint16_t port = kKorvanaPort);
    // Ends the listening thread (waiting for it) and closes the port; a call waiting for a
    // decision is dropped.
    void Stop();
    bool Listens() const { return fListening.load(); }
    uint16_t GetPort() const { return fSocket.GetLocalPort(); }

    // Seconds since StartIdle (or construction): the listener waits a while after every
    // disconnection before it listens again.
    void StartIdle();
    double IdleSeconds() const;

    // A call waiting for a decision, handed out once; nothing when none waits.
    std::optional<incoming_call_t> TakeCall();
    // The decision on the call handed out is made: the thread goes back to listening.
    void Answer();
    // Sends through the listening port (our answer to a caller comes from the port it called).
    int SendTo(std::span<const uint8_t> datagram, uint32_t address, uint16_t port);
    // Callers the deny list turned away since the last call, at most kTurnedAwayKept.
    std::vector<incoming_call_t> TakeTurnedAway();

private:
    static void* Entry(void* self);
    void Listen();
    void Examine(std::span<const uint8_t> datagram, const sockaddr_in& from);

    ICallerDenyList& fDenyList;
    CUDPSock fSocket;
    pthread_t fThread{};
    bool fThreadRunning = false;  // main thread's own record of the thread to join
    std::atomic<bool> fListening{false};
    std::atomic<bool> fStop{false};
    uint32_t fIdleStartMs;

    mutable CMutex fLock;
    CCond fDecided;         // a decision was made, or the listener stops
    bool fPending = false;  // a call waits to be handed out
    bool fAnswered = true;  // the call handed out has its decision
    incoming_call_t fCall;
    std::vector<incoming_call_t> fTurnedAway;
};
