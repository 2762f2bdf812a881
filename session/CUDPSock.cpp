/*
 * Wraps one IPv4 UDP descriptor, held in an atomic so any thread can see a close, together with an
 * eventfd that Close signals to wake threads polling the socket alongside others. Sends go through
 * SendTo under fLock: while pacing runs, a paced send waits on fCond until the budget is positive,
 * and the thread Start creates refills that budget through Refill once per slice until Stop clears
 * fPacing and joins it. Receiving reads the atomic descriptor without the lock, and once
 * EnableErrorReports is on, DrainErrors records the last destination refused as port unreachable.
 */
#include "session/CUDPSock.h"

#include <linux/errqueue.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "session/NetUtils.h"
#include "session/Pacing.h"

namespace {

// Monotonic time, so a change of the wall clock neither stretches nor cuts a pacing slice.
int64_t MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// A read of a nonblocking eventfd returns its whole count and resets it to zero; the next read
// fails with EAGAIN and ends the loop, so the descriptor stops polling readable.
void DrainWake(int wake) {
    uint64_t count;
    while (read(wake, &count, sizeof count) > 0) {
    }
}

}  // namespace

CUDPSock::CUDPSock() {
    // Nonblocking, so DrainWake can empty it without stalling; if creation fails, fWake stays
    // negative and waiters poll the socket alone.
    fWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CUDPSock::~CUDPSock() {
    // The pacing thread is joined before the socket closes, and the eventfd is closed last because
    // Close writes to it.
    Stop();
    Close();
    if (fWake >= 0)
        close(fWake);
}

int CUDPSock::Open() {
    CStMutex lock(fLock);
    fReceivedBytes = 0;
    fSentBytes = 0;
    fRateLimit = 0;
    fBudget = 0;
    // Counters, rate limit, budget and the refused address all start over with each Open.
    fPortUnreachable = 0;
    if (fSocket >= 0)
        close(fSocket.exchange(-1));
    if (fWake >= 0)
        DrainWake(fWake);
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return -1;
    const int lowDelay = IPTOS_LOWDELAY;
    setsockopt(s, IPPROTO_IP, IP_TOS, &lowDelay, sizeof lowDelay);
    fSocket = s;
    SizeReceiveBuffer();
    return 0;
}

// Linux never refuses a receive-buffer size, it clamps it to the system's limit: ask for the
// target and keep what was granted.
void CUDPSock::SizeReceiveBuffer() {
    const int s = fSocket;
    int size = kReceiveBufferTarget;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    socklen_t length = sizeof size;
    if (getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0)
        fReceiveBuffer = size;
}

int CUDPSock::Close() {
    CStMutex lock(fLock);
    // Taken atomically, so two Close calls never close the same descriptor; the second returns -1.
    const int s = fSocket.exchange(-1);
    if (s < 0)
        return -1;
    // Closing a descriptor does not wake a thread blocked on it: wake them first.
    if (fWake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fWake, &one, sizeof one);
    }
    // Lets a sender waiting for budget in SendTo wake, recheck fSocket and return -1.
    fCond.Signal();
    return close(s);
}

int CUDPSock::Bind(const sockaddr_in& address) {
    // No SO_REUSEADDR: on Linux it would let a second socket share the port and take its
    // datagrams, which defeats finding a free port by trying the next one.
    const int s = fSocket;
    if (s < 0)
        return -1;
    return bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int CUDPSock::Bind(uint32_t hostAddress, uint16_t port) {
    sockaddr_in address;
    // The host-order address is turned to network order here; 0 binds every local address.
    setsockaddr(&address, htonl(hostAddress), port);
    return Bind(address);
}

uint16_t CUDPSock::GetLocalPort() const {
    const int s = fSocket;
    if (s < 0)
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void CUDPSock::EnableErrorReports() {
    const int s = fSocket;
    if (s < 0)
        return;
    const int on = 1;
    setsockopt(s, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
}

void CUDPSock::DrainErrors() {
    const int s = fSocket;
    if (s < 0)
        return;
    for (;;) {
        sockaddr_in destination{};
        char control[256];
        char payload[64];
        iovec data{payload, sizeof payload};
        msghdr message{};
        // With MSG_ERRQUEUE the name filled in is the destination of the datagram that failed, not
        // a sender.
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // Nonblocking, so the loop ends as soon as the error queue is empty and recvmsg fails.
        if (recvmsg(s, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            return;
        for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry;
             entry = CMSG_NXTHDR(&message, entry)) {
            if (entry->cmsg_level != SOL_IP || entry->cmsg_type != IP_RECVERR)
                continue;
            sock_extended_err error;
            // Copied out because the control data need not be aligned for sock_extended_err.
            std::memcpy(&error, CMSG_DATA(entry), sizeof error);
            // Only port unreachable is kept, a later one overwriting an earlier one; other errors
            // are just taken off the queue.
            if (error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == ICMP_DEST_UNREACH &&
                error.ee_code == ICMP_PORT_UNREACH)
                fPortUnreachable = destination.sin_addr.s_addr;
        }
    }
}

bool CUDPSock::WaitForData(int timeoutMs) {
    const int s = fSocket;
    if (s < 0)
        return false;
    pollfd entries[2] = {{s, POLLIN, 0}, {fWake, POLLIN, 0}};
    const int ready = poll(entries, fWake >= 0 ? 2 : 1, timeoutMs);
    // fSocket is read again after the wait, so a wake from Close reports false even if the old
    // descriptor polled ready.
    if (ready <= 0 || fSocket < 0)
        return false;
    if (entries[0].revents & POLLERR)
        DrainErrors();
    return (entries[0].revents & POLLIN) != 0;
}

int CUDPSock::RecvFrom(void* buffer, int size, sockaddr_in* from) {
    // Both outputs are cleared before any check, so a failure still leaves a zeroed sender and
    // buffer.
    if (from)
        std::memset(from, 0, sizeof *from);
    if (buffer && size > 0)
        std::memset(buffer, 0, size_t(size));
    const int s = fSocket;
    if (s < 0 || !buffer || size < 0)
        return -1;
    socklen_t length = sizeof(sockaddr_in);
    const ssize_t n = recvfrom(s, buffer, size_t(size), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(from), from ? &length : nullptr);
    if (n > 0)
        fReceivedBytes += uint32_t(n + kDatagramOverhead);
    return int(n);
}

int CUDPSock::SendTo(const void* data, int size, const sockaddr_in& to, bool bypass) {
    CStMutex lock(fLock);
    // Rechecked after every wake: a Close makes the send return -1, while a Stop or a refill lets
    // it through.
    for (;;) {
        if (fSocket < 0)
            return -1;
        if (bypass || !fPacing || fBudget > 0)
            break;
        // A wait of 0 has no time-out, so only a Signal from a refill, rate change, Close or Stop
        // ends it.
        fLock.Wait(fCond, 0);
    }
    // The lock is held while sending, so two senders never interleave and the budget is
    // charged exactly once per datagram.
    const ssize_t n = sendto(fSocket, data, size_t(size), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n > 0) {
        fSentBytes += uint32_t(n + kDatagramOverhead);
        // A bypassing send still charges the budget while pacing runs, so paced sends behind it
        // wait longer.
        if (fPacing)
            fBudget = ChargeBudget(fBudget, int(n));
    }
    return int(n);
}

void CUDPSock::SetRateLimit(double kbps) {
    CStMutex lock(fLock);
    if (kbps == fRateLimit)
        return;
    fRateLimit = kbps;
    fCond.Signal();
}

double CUDPSock::GetRateLimit() const {
    CStMutex lock(fLock);
    return fRateLimit;
}

void CUDPSock::Refill() {
    CStMutex lock(fLock);
    // The new budget comes from RefillBudget with the quota PacingQuota gives for the current
    // limit; the signal lets a waiting sender recheck it.
    fBudget = RefillBudget(fBudget, PacingQuota(fRateLimit));
    fCond.Signal();
}

int CUDPSock::Start() {
    CStMutex lock(fLock);
    // -1 with no socket or with a thread already running, so one socket never has two pacing
    // threads.
    if (fSocket < 0 || fThreadStarted)
        return -1;
    // Set before the thread exists, so a Stop right after Start cannot be missed.
    fPacing = true;
    // If no thread can be created, pacing is switched back off so paced senders are not held for a
    // budget nobody refills.
    if (pthread_create(&fThread, nullptr, &CUDPSock::PacingEntry, this) != 0) {
        fPacing = false;
        return -1;
    }
    fThreadStarted = true;
    return 0;
}

int CUDPSock::Stop() {
    {
        CStMutex lock(fLock);
        if (!fThreadStarted)
            return 0;
        fPacing = false;
        fThreadStarted = false;
        // Wakes the pacing thread out of its slice wait so it sees fPacing false and returns.
        fCond.Signal();
    }
    // Joined outside the lock: Run must take fLock again after its wait to see fPacing and return,
    // so joining under the lock would never end.
    return pthread_join(fThread, nullptr);
}

void* CUDPSock::PacingEntry(void* self) {
    static_cast<CUDPSock*>(self)->Run();
    return nullptr;
}

void CUDPSock::Run() {
    CStMutex lock(fLock);
    while (fPacing) {
        // Early wakes from sends or rate changes do not cut a slice short: the inner loop waits
        // again for what remains of it.
        const int64_t deadline = MonotonicMicros() + kPacingSliceMs * 1000;
        while (fPacing) {
            const int64_t remaining = deadline - MonotonicMicros();
            // With the rounding below, 1500 µs left gives a 2 ms wait and 1 µs left a 1 ms wait.
            if (remaining <= 0)
                break;
            // Rounded up: a wait of 0 ms would mean no time-out at all.
            fLock.Wait(fCond, int((remaining + 999) / 1000));
        }
        if (!fPacing)
            break;
        Refill();
    }
    // On exit, a last signal lets a sender still waiting for budget recheck and, with fPacing
    // false, send.
    fCond.Signal();
}
