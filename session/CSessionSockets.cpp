#include "session/CSessionSockets.h"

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

int CSessionSockets::Recv(void* buffer, int size, sockaddr_in* from, transport_t* record,
                          int timeoutMs) {
    record->kind = kTransportNone;
    // In reading order: RTP first, then the protocol socket, then the fixed-port socket.
    struct Source {
        CUDPSock* socket;
        uint8_t kind;
    };
    const Source sources[3] = {{&fRtp, kTransportRtp},
                               {&fProtocol, kTransportProtocol},
                               {&fFixedPort, kTransportProtocol}};
    pollfd entries[6];
    const Source* polled[3];
    int count = 0;
    for (const Source& source : sources) {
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
    for (int i = 0; i < count; ++i) {
        if (entries[i].revents & POLLERR)
            polled[i]->socket->DrainErrors();
        if (!(entries[i].revents & POLLIN))
            continue;
        record->kind = polled[i]->kind;
        const int n = polled[i]->socket->RecvFrom(buffer, size, from);
        if (n > 0) {
            fReceivedBytes += uint32_t(n + kDatagramOverhead);
            ++fReceivedPackets;
        } else if (n < 0) {
            ++fReceiveErrors;
        }
        return n;
    }
    return -1;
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
