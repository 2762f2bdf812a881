#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "session/CInputBacklog.h"
#include "session/CKorvanaDispatcher.h"
#include "session/DatagramAcceptance.h"
#include "session/Transport.h"

// What the session does for accepted datagrams that are not simply queued.
struct intake_handlers_t {
    // The participant at `srcAddress` is credited with `length` bytes and one datagram.
    std::function<void(uint32_t srcAddress, uint16_t length)> creditSender;
    // Rate-control datagrams are answered or evaluated at once, on the receiving thread.
    std::function<void(std::span<const uint8_t> datagram)> rateQuery;
    std::function<void(std::span<const uint8_t> datagram)> rateReply;
    // Datagrams of the RTP socket that passed the source and halt checks; true when the RTP
    // path accepted it onto the input queue.
    std::function<bool(const transport_t& record)> rtp;
    // Whether an announcement from `srcAddress` may be queued: always for a known participant,
    // for a new one only while the roster has room (it counts the refusals). Unset: all may.
    std::function<bool(uint32_t srcAddress)> admitSender;
    // Any thread: the main loop should run a pass soon, there is work in the input queue.
    std::function<void()> wakeMain;
};

// The two ends of the input queue: the session thread's acceptance of received datagrams
// and the main thread's drain that dispatches them.
class CDatagramIntake {
public:
    static constexpr uint32_t kDrainTicks = 6;

    CDatagramIntake(CInputBacklog& inputQueue, intake_handlers_t handlers);

    void SetReflectorAddress(uint32_t address) { fReflector = address; }  // network order
    uint32_t GetReflectorAddress() const { return fReflector.load(); }
    void Halt() { fHalted = true; }
    bool IsHalted() const { return fHalted.load(); }
    bool IsConnected() const { return fConnected.load(); }

    // Session thread: the acceptance rules for one received record from `fromAddress`. An
    // announcement the roster has no room for is dropped here, before it takes queue memory.
    EAcceptance Accept(const transport_t& record, uint32_t fromAddress);

    // Main thread: dispatches queued records for at most 6 ticks (or until the queue is
    // empty or the session halts): protocol datagrams through `dispatcher`, RTP ones through
    // `rtp`. Returns how many were taken. When it stops with work left it wakes the loop
    // again, so the next pass comes at once instead of after a sleep.
    int Drain(CKorvanaDispatcher& dispatcher,
              const std::function<void(const uint8_t* data, int size)>& rtp);

    // From the reflector: bytes (28 added per datagram) and datagrams; last receipt (seconds).
    uint32_t GetReceivedBytes() const { return fReceivedBytes.load(); }
    uint32_t GetReceivedPackets() const { return fReceivedPackets.load(); }
    int64_t GetLastReceiveTime() const { return fLastReceive.load(); }

private:
    // The first datagram queued after a drain began wakes the main loop; later ones need not.
    void WakeMainOnce();

    CInputBacklog& fInput;
    std::atomic<bool> fWakePending{false};
    intake_handlers_t fHandlers;
    std::atomic<uint32_t> fReflector{0};
    std::atomic<bool> fHalted{false};
    std::atomic<bool> fConnected{false};
    std::atomic<uint32_t> fReceivedBytes{0};
    std::atomic<uint32_t> fReceivedPackets{0};
    std::atomic<int64_t> fLastReceive{0};
};
