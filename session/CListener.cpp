/*
 * Runs a receive thread on the listening socket that parses each datagram as an incoming call. A
 * denied caller is only recorded. Any other call is published under the lock, and the thread
 * blocks until the main thread takes it with TakeCall and calls Answer, or until Stop. Stop raises
 * the flag, signals the condition, joins the thread and only then closes the socket.
 */
#include "session/CListener.h"

#include "foundation/CCond.h"
#include "session/NetUtils.h"

namespace {

constexpr int kWaitMs = 100;
constexpr int kLargestDatagram = 1500;

}  // namespace

CListener::CListener(ICallerDenyList& denyList) : fDenyList(denyList), fIdleStartMs(uptime()) {}

CListener::~CListener() {
    Stop();
}

int CListener::Start(uint32_t bindAddress, uint16_t port) {
    // A second Start while the thread runs does nothing and reports success.
    if (fThreadRunning)
        return 0;
    {
        CStMutex lock(fLock);
        // No call from an earlier run survives into this one.
        fPending = false;
        fAnswered = true;
        fCall = {};
    }
    sockaddr_in address{};
    setsockaddr(&address, bindAddress, port);
    if (fSocket.Open() != 0)
        return -1;
    if (fSocket.Bind(address) != 0) {
        fSocket.Close();
        return -1;
    }
    fStop = false;
    // Set before the thread exists, so Listens is true at once; the thread clears it when it
    // leaves its loop.
    fListening = true;
    if (pthread_create(&fThread, nullptr, Entry, this) != 0) {
        fListening = false;
        fSocket.Close();
        return -1;
    }
    fThreadRunning = true;
    return 0;
}

void CListener::Stop() {
    if (!fThreadRunning)
        return;
    {
        CStMutex lock(fLock);
        fStop = true;
        // Signalled under the lock so that a thread blocked in Examine wakes and sees the stop.
        fDecided.Signal();
    }
    // The thread notices the stop within one wait for data; the socket is closed only after
    // it ended, so its descriptor is never closed (and perhaps reused) under a receive.
    pthread_join(fThread, nullptr);
    fSocket.Close();
    fThreadRunning = false;
    fStop = false;
    CStMutex lock(fLock);
    fPending = false;
    fAnswered = true;
}

void CListener::StartIdle() {
    fIdleStartMs = uptime();
}

double CListener::IdleSeconds() const {
    return (uptime() - fIdleStartMs) / 1000.0;
}

void* CListener::Entry(void* self) {
    static_cast<CListener*>(self)->Listen();
    return nullptr;
}

void CListener::Listen() {
    uint8_t buffer[kLargestDatagram];
    // The wait is bounded to 100 ms, so the stop flag is checked at least that often.
    while (!fStop) {
        if (!fSocket.WaitForData(kWaitMs) || fStop)
            continue;
        sockaddr_in from{};
        const int size = fSocket.RecvFrom(buffer, sizeof buffer, &from);
        if (size > 0)
            Examine({buffer, size_t(size)}, from);
    }
    fListening = false;
}

void CListener::Examine(std::span<const uint8_t> datagram, const sockaddr_in& from) {
    // Datagrams that do not parse as a call are ignored.
    std::optional<std::string> name = ParseIncomingCall(datagram);
    if (!name)
        return;
    incoming_call_t call{from.sin_addr.s_addr, ntohs(from.sin_port), std::move(*name)};
    // Denied callers get no answer at all; the main thread only hears that they tried.
    const bool denied =
        fDenyList.Denied(call.address) || fDenyList.Denied(std::string_view(call.name));
    CStMutex lock(fLock);
    if (denied) {
        // At most 16 are kept until TakeTurnedAway empties the list; further ones are lost.
        if (fTurnedAway.size() < kTurnedAwayKept)
            fTurnedAway.push_back(std::move(call));
        return;
    }
    fCall = std::move(call);
    fAnswered = false;
    fPending = true;
    // The loop rechecks after every wakeup; only Answer or Stop ends it.
    while (!fAnswered && !fStop)
        fLock.Wait(fDecided, 0);
}

std::optional<incoming_call_t> CListener::TakeCall() {
    CStMutex lock(fLock);
    if (!fPending)
        return std::nullopt;
    // Clears only the pending flag: the thread keeps waiting until Answer.
    fPending = false;
    return fCall;
}

void CListener::Answer() {
    CStMutex lock(fLock);
    fPending = false;
    fAnswered = true;
    fDecided.Signal();
}

int CListener::SendTo(std::span<const uint8_t> datagram, uint32_t address, uint16_t port) {
    sockaddr_in to{};
    setsockaddr(&to, address, port);
    return fSocket.SendTo(datagram.data(), int(datagram.size()), to, true);
}

std::vector<incoming_call_t> CListener::TakeTurnedAway() {
    CStMutex lock(fLock);
    std::vector<incoming_call_t> turnedAway;
    turnedAway.swap(fTurnedAway);
    return turnedAway;
}
