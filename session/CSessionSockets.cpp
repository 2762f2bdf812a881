#include "session/CSessionSockets.h"

#include <algorithm>

#include <poll.h>

#include "session/KorvanaHeader.h"
#include "session/NetUtils.h"
#include "session/Pacing.h"

uint16_t CSessionSockets::BindProtocolSocket(uint16_t localPort, int retryDelayMs,
                                             uint16_t fixedPort) {
    if (fProtocol.Open() != 0)
        return 0;
    bool bound = false;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        if (fProtocol.Bind(fBindAddress, localPort) == 0) {
            bound = true;
            break;
        }
        msleep(retryDelayMs);
        // Port 0 asks for any port and only fails for reasons a next port will not cure.
        if (localPort != 0)
            ++localPort;
    }
    if (!bound)
        return 0;
    // A reflector's host that says nothing listens on its port ends a start at once.
    fProtocol.EnableErrorReports();
    const uint16_t port = fProtocol.GetLocalPort();
    if (port != fixedPort && fFixedPort.Open() == 0) {
        // Taken by another program: the session runs without it.
        fFixedPort.Bind(fBindAddress, fixedPort);
    }
    return port;
}

int CSessionSockets::BindRtpSocket(uint16_t port) {
    if (fRtp.GetSocket() < 0 && fRtp.Open() != 0)
        return -1;
    return fRtp.Bind(fBindAddress, port) == 0 ? 0 : -1;
}

int CSessionSockets::WaitReadable(int timeoutMs, readable_t* ready) {
    // In reading order: RTP first, then the protocol socket, then the fixed-port socket.
    const readable_t sources[3] = {{&fRtp, kTransportRtp},
                                   {&fProtocol, kTransportProtocol},
                                   {&fFixedPort, kTransportProtocol}};
    pollfd entries[6];
    const readable_t* polled[3];
    int count = 0;
    for (const readable_t& source : sources) {
        const int s = source.socket->GetSocket();
        if (s < 0)
            continue;
        polled[count] = &source;
        entries[count] = {s, POLLIN, 0};
        ++count;
    }
    if (count == 0)
        return -1;
    // Each socket's wake descriptor too, so closing any of them ends the wait.
    int total = count;
    for (int i = 0; i < count; ++i) {
        const int wake = polled[i]->socket->GetWakeDescriptor();
        if (wake >= 0)
            entries[total++] = {wake, POLLIN, 0};
    }
    if (poll(entries, nfds_t(total), timeoutMs) <= 0)
        return -1;
    int readable = 0;
    for (int i = 0; i < count; ++i) {
        // Errors reported for what we sent wait beside the datagrams: read them first.
        if (entries[i].revents & POLLERR)
            polled[i]->socket->DrainErrors();
        if (entries[i].revents & POLLIN)
            ready[readable++] = *polled[i];
    }
    return readable;
}

int CSessionSockets::Recv(void* buffer, int size, sockaddr_in* from, transport_t* record,
                          int timeoutMs) {
    record->kind = kTransportNone;
    readable_t ready[3];
    const int readable = WaitReadable(timeoutMs, ready);
    if (readable <= 0)
        return -1;
    record->kind = ready[0].kind;
    const int n = ready[0].socket->RecvFrom(buffer, size, from);
    if (n > 0) {
        fReceivedBytes += uint32_t(n + kDatagramOverhead);
        ++fReceivedPackets;
    } else if (n < 0) {
        ++fReceiveErrors;
    }
    return n;
}

int CSessionSockets::ReadBatch(int timeoutMs, transport_t* records, sockaddr_in* froms,
                               int capacity) {
    readable_t ready[3];
    const int readable = WaitReadable(timeoutMs, ready);
    int filled = 0;
    void* buffers[CUDPSock::kMaxBatch];
    int lengths[CUDPSock::kMaxBatch];
    for (int r = 0; r < readable && filled < capacity; ++r) {
        const int room = std::min(capacity - filled, CUDPSock::kMaxBatch);
        for (int i = 0; i < room; ++i)
            buffers[i] = records[filled + i].data;
        const int n = ready[r].socket->RecvMany(buffers, int(kTransportDataSize), froms + filled,
                                                lengths, room);
        if (n < 0) {
            ++fReceiveErrors;
            continue;
        }
        for (int i = 0; i < n; ++i) {
            transport_t& record = records[filled + i];
            record.kind = ready[r].kind;
            record.length = lengths[i];
            if (lengths[i] > 0) {
                fReceivedBytes += uint32_t(lengths[i] + kDatagramOverhead);
                ++fReceivedPackets;
            }
        }
        filled += n;
    }
    return filled;
}

int CSessionSockets::ReadPacket(int timeoutMs, transport_t* record, sockaddr_in* from) {
    const int n = Recv(record->data, int(kTransportDataSize), from, record, timeoutMs);
    record->length = n;
    return n;
}

void CSessionSockets::StartPacing() {
    fProtocol.Start();
    fFixedPort.Start();
}

void CSessionSockets::StopPacing() {
    fProtocol.Stop();
    fFixedPort.Stop();
}

void CSessionSockets::CloseAll() {
    fRtp.Close();
    fProtocol.Close();
    fFixedPort.Close();
}
