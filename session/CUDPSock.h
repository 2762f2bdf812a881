#pragma once

#include <netinet/in.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// An IPv4 UDP socket with byte counters and an optional pacing thread that holds sends to a
// rate limit: every 20 ms a budget is refilled from the limit, and paced senders wait while
// it is used up. Receiving does not take the lock; only the session thread receives.
class CUDPSock : public CReference {
public:
    // The receive buffer we ask for; the system grants what its limits allow.
    static constexpr int kReceiveBufferTarget = 4 << 20;

    CUDPSock();
    ~CUDPSock() override;

    int Open();   // 0, or -1 when no socket could be created
    int Close();  // the close's result, or -1 when nothing was open

    int Bind(const sockaddr_in& address);
    int Bind(uint32_t hostAddress, uint16_t port);  // host order; 0 = any address

    // Readable within `timeoutMs`; false on time-out, error, or once the socket is closed.
    bool WaitForData(int timeoutMs);
    // Bytes received or -1; clears the buffer and the sender first. Never blocks.
    int RecvFrom(void* buffer, int size, sockaddr_in* from);
    // Asks the system to report errors for datagrams we sent (the ICMP "port unreachable" a
    // host answers when nothing listens on the port); they are read by DrainErrors. Once
    // asked, every reader of the socket must call DrainErrors when the socket polls POLLERR,
    // or the poll never blocks again.
    void EnableErrorReports();
    // Reads the socket's queued errors and keeps the destination of the last datagram a host
    // refused as "port unreachable". Only the thread that receives calls it.
    void DrainErrors();
    // That destination (network order), or 0 when none was refused since Open.
    uint32_t GetPortUnreachableAddress() const { return fPortUnreachable.load(); }
    // Bytes sent or -1. Paced senders (bypass false) wait for budget while pacing runs.
    int SendTo(const void* data, int size, const sockaddr_in& to, bool bypass);

    void SetRateLimit(double kbps);
    double GetRateLimit() const;
    int GetByteLimit() const { return fBudget.load(std::memory_order_relaxed); }
    int GetSocket() const { return fSocket.load(); }
    // Becomes readable when the socket is closed, so a thread waiting on the socket together
    // with others (the session's receive step) can be woken.
    int GetWakeDescriptor() const { return fWake; }
    uint16_t GetLocalPort() const;                               // host order; 0 when unbound
    int GetReceiveBufferSize() const { return fReceiveBuffer; }  // as granted
    uint32_t GetReceivedBytes() const { return fReceivedBytes.load(); }
    uint32_t GetSentBytes() const { return fSentBytes.load(); }
    bool IsPacing() const { return fPacing.load(); }

    int Start();  // starts the pacing thread
    int Stop();   // stops it and releases every paced sender; the join's result or 0

    // One pacing period's refill, as the pacing thread does it every 20 ms.
    void Refill();

private:
    static void* PacingEntry(void* self);
    void Run();
    void SizeReceiveBuffer();

    std::atomic<int> fSocket{-1};
    int fWake = -1;  // eventfd
    mutable CMutex fLock;
    CCond fCond;
    std::atomic<uint32_t> fReceivedBytes{0};
    std::atomic<uint32_t> fSentBytes{0};
    double fRateLimit = 0;
    std::atomic<int> fBudget{0};
    std::atomic<bool> fPacing{false};
    bool fThreadStarted = false;
    pthread_t fThread{};
    int fReceiveBuffer = 0;
    std::atomic<uint32_t> fPortUnreachable{0};
};
