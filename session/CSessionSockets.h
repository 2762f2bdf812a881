#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>

#include "session/CUDPSock.h"
#include "session/KorvanaHeader.h"
#include "session/Transport.h"

constexpr uint16_t kRtpPort = 24032;

// The three sockets of a session and its receive step, which waits on all of them at once:
// the protocol socket (our local port, paced), the fixed-port socket (7648, opened only when
// the protocol socket is elsewhere) and the RTP socket (24032).
class CSessionSockets {
public:
    static constexpr int kBindAttempts = 10;

    CSessionSockets() = default;
    CSessionSockets(const CSessionSockets&) = delete;
    CSessionSockets& operator=(const CSessionSockets&) = delete;

    // The local address every bind uses (host order); any address unless told otherwise.
    void SetBindAddress(uint32_t hostAddress) { fBindAddress = hostAddress; }

    // Opens the protocol socket and binds it to `localPort` (0 = any), trying the next port
    // after each failure; then opens the fixed-port socket on 7648 when the protocol socket
    // is not there. The bound port, or 0 when every attempt failed (the session goes on).
    uint16_t BindProtocolSocket(uint16_t localPort, int retryDelayMs = 50,
                                uint16_t fixedPort = kKorvanaPort);
    // 0 when the RTP socket is bound to `port`, else -1.
    int BindRtpSocket(uint16_t port = kRtpPort);

    // Waits up to `timeoutMs` on every open socket and reads one datagram from the first
    // readable one, the RTP socket first. Stamps the record's kind and returns the bytes
    // received, or -1 (nothing readable, time-out, error or woken by a close).
    int Recv(void* buffer, int size, sockaddr_in* from, transport_t* record, int timeoutMs);
    // Waits like Recv, then reads every waiting datagram, up to `capacity`, in batches from
    // each readable socket in the same order: record i gets its kind, length and bytes (the
    // rest of its buffer is left as it was), froms[i] its sender. How many records were
    // filled; 0 on time-out.
    int ReadBatch(int timeoutMs, transport_t* records, sockaddr_in* froms, int capacity);
    // Recv into the record's own buffer, with the result stored as its length.
    int ReadPacket(int timeoutMs, transport_t* record, sockaddr_in* from);

    // Starts or stops the pacing threads of the protocol and fixed-port sockets.
    void StartPacing();
    void StopPacing();
    // Wakes every waiting thread and closes all three sockets.
    void CloseAll();

    CUDPSock& Protocol() { return fProtocol; }
    CUDPSock& FixedPort() { return fFixedPort; }
    CUDPSock& Rtp() { return fRtp; }

    // Counters over all sources: datagrams and bytes (28 added per datagram), read errors.
    uint32_t GetReceivedPackets() const { return fReceivedPackets.load(); }
    uint32_t GetReceivedBytes() const { return fReceivedBytes.load(); }
    uint32_t GetReceiveErrors() const { return fReceiveErrors.load(); }

private:
    struct readable_t {
        CUDPSock* socket = nullptr;
        uint8_t kind = kTransportNone;
    };
    // Waits up to `timeoutMs`; the readable sockets in reading order, or -1.
    int WaitReadable(int timeoutMs, readable_t* ready);

    uint32_t fBindAddress = 0;
    CUDPSock fProtocol;
    CUDPSock fFixedPort;
    CUDPSock fRtp;
    std::atomic<uint32_t> fReceivedPackets{0};
    std::atomic<uint32_t> fReceivedBytes{0};
    std::atomic<uint32_t> fReceiveErrors{0};
};
