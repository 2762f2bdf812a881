/*
 * Exercises CUDPSock over loopback: open and bind, send and receive with byte counters, failures
 * on a socket that was never opened, port clashes, and Close waking a blocked waiter. Pacing is
 * also covered: after Start, a paced send spends a byte budget (GetByteLimit), Refill pays it back
 * at the rate, and SetRateLimit, Stop or Close release a waiting sender. Open must come before
 * Bind. CSessionSockets tests cover binding a protocol socket with retries on nearby ports, the
 * optional fixed-port socket, the RTP socket, and ReadPacket, which takes one datagram per call
 * from these sockets.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "session/CSessionSockets.h"
#include "session/CUDPSock.h"
#include "session/NetUtils.h"

namespace {

// A socket bound to a free loopback port.
uint16_t OpenOnLoopback(CUDPSock& socket) {
    // Binding port 0 lets the system choose a free port, and GetLocalPort reports the port it
    // picked.
    EXPECT_EQ(socket.Open(), 0);
    EXPECT_EQ(socket.Bind(INADDR_LOOPBACK, 0), 0);
    return socket.GetLocalPort();
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address;
    setsockaddr(&address, htonl(INADDR_LOOPBACK), port);
    return address;
}

TEST(CUDPSock, SendsReceivesAndCountsWith28BytesPerDatagram) {
    CUDPSock a, b;
    OpenOnLoopback(a);
    const uint16_t portB = OpenOnLoopback(b);
    EXPECT_GT(b.GetReceiveBufferSize(), 0);

    const char text[] = "hello reflector";
    // This socket was never started, so a paced send (last argument false) goes straight out here.
    EXPECT_EQ(a.SendTo(text, 15, Loopback(portB), false), 15);
    // Each datagram is counted as its payload plus 28 bytes: 15 + 28 = 43.
    EXPECT_EQ(a.GetSentBytes(), 15u + 28);

    ASSERT_TRUE(b.WaitForData(5000));
    // The buffer is prefilled with 0xFF so that the check on buffer[15] can see that RecvFrom
    // zeroed the unused tail.
    std::vector<uint8_t> buffer(64, 0xFF);
    sockaddr_in from;
    EXPECT_EQ(b.RecvFrom(buffer.data(), int(buffer.size()), &from), 15);
    EXPECT_EQ(std::memcmp(buffer.data(), text, 15), 0);
    EXPECT_EQ(buffer[15], 0);  // the rest of the buffer is cleared
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(b.GetReceivedBytes(), 15u + 28);

    // Nothing more: a short wait times out and a non-blocking read fails.
    EXPECT_FALSE(b.WaitForData(10));
    EXPECT_EQ(b.RecvFrom(buffer.data(), int(buffer.size()), &from), -1);
}

// A default-constructed socket is never opened, so each call reports failure with -1 or false
// instead of touching a socket.
TEST(CUDPSock, ClosedSocketFailsEverything) {
    CUDPSock socket;
    uint8_t byte = 0;
    EXPECT_EQ(socket.Close(), -1);
    EXPECT_EQ(socket.Bind(INADDR_LOOPBACK, 0), -1);
    EXPECT_EQ(socket.SendTo(&byte, 1, Loopback(9), true), -1);
    EXPECT_EQ(socket.RecvFrom(&byte, 1, nullptr), -1);
    EXPECT_FALSE(socket.WaitForData(0));
    EXPECT_EQ(socket.Start(), -1);
}

TEST(CUDPSock, ASecondSocketCannotTakeABoundPort) {
    CUDPSock first, second;
    const uint16_t port = OpenOnLoopback(first);
    ASSERT_EQ(second.Open(), 0);
    // The first socket still holds the port, so this bind must fail.
    EXPECT_NE(second.Bind(INADDR_LOOPBACK, port), 0);
}

TEST(CUDPSock, CloseWakesAThreadWaitingForData) {
    CUDPSock socket;
    OpenOnLoopback(socket);
    std::atomic<int> result{-1};
    const auto start = std::chrono::steady_clock::now();
    // The 20-second wait is long enough that only Close, not the time-out, can end it before the
    // 10-second check below.
    std::thread waiter([&] { result = socket.WaitForData(20000) ? 1 : 0; });
    // Give the waiter a moment to block; closing before it waits fails the same way.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(20)) {
        std::this_thread::yield();
    }
    socket.Close();
    waiter.join();
    EXPECT_EQ(result, 0);
    // Finishing well inside the waiter's time-out, with a false result, shows that Close woke it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A bypass send (last argument true) is charged 72 + 28 = 100 bytes against the budget, so the
// limit drops from 0 to -100 without the sender blocking.
TEST(CUDPSock, BypassSendsAreChargedButNeverWait) {
    CUDPSock a, b;
    OpenOnLoopback(a);
    const uint16_t portB = OpenOnLoopback(b);
    ASSERT_EQ(a.Start(), 0);  // rate 0: paced senders would wait for ever
    uint8_t datagram[72] = {};
    EXPECT_EQ(a.SendTo(datagram, 72, Loopback(portB), true), 72);
    EXPECT_EQ(a.GetByteLimit(), -100);
    a.Refill();  // a rate of 0 pays nothing back
    EXPECT_EQ(a.GetByteLimit(), -100);
    EXPECT_EQ(a.Stop(), 0);
    EXPECT_TRUE(b.WaitForData(5000));
}

// A paced sender with no budget is released by each of these.
TEST(CUDPSock, PacedSenderIsReleasedByRateStopOrClose) {
    enum Release { kRate, kStop, kClose };
    for (Release release : {kRate, kStop, kClose}) {
        SCOPED_TRACE(release);
        CUDPSock a, b;
        OpenOnLoopback(a);
        const uint16_t portB = OpenOnLoopback(b);
        ASSERT_EQ(a.Start(), 0);
        // -2 differs from both outcomes, -1 and 100, so a sender that never stored a result cannot
        // pass.
        std::atomic<int> sent{-2};
        std::thread sender([&] {
            uint8_t datagram[100] = {};
            sent = a.SendTo(datagram, 100, Loopback(portB), false);
        });
        // Nothing orders the release against the sender reaching its wait, so each release must
        // work whether it comes before or after the send begins.
        if (release == kRate)
            a.SetRateLimit(100);
        else if (release == kStop)
            a.Stop();
        else
            a.Close();
        sender.join();
        // A send released by a new rate or by Stop still goes out in full, but one released by
        // Close returns -1.
        EXPECT_EQ(sent, release == kClose ? -1 : 100);
        if (release != kClose) {
            EXPECT_TRUE(b.WaitForData(5000));
        }
        // Stop runs again in every case, including after Close or after an earlier Stop.
        a.Stop();
    }
}

TEST(CSessionSockets, PortTakenTriesTheNextAndKeepsTheFixedPortOptional) {
    CUDPSock blocker;
    const uint16_t taken = OpenOnLoopback(blocker);
    CSessionSockets sockets;
    sockets.SetBindAddress(INADDR_LOOPBACK);
    // The preferred port and the fixed port are both the blocked one. The protocol socket moves to
    // a later port within kBindAttempts, and the fixed-port socket cannot bind.
    const uint16_t port = sockets.BindProtocolSocket(taken, 0, taken);
    EXPECT_GT(port, taken);
    EXPECT_LT(port, taken + CSessionSockets::kBindAttempts);
    EXPECT_EQ(sockets.Protocol().GetLocalPort(), port);
    // The fixed port is held by the blocker: the fixed-port socket stays unbound.
    EXPECT_EQ(sockets.FixedPort().GetLocalPort(), 0);

    // Landing on the fixed port itself opens no fixed-port socket.
    CSessionSockets direct;
    direct.SetBindAddress(INADDR_LOOPBACK);
    CUDPSock probe;
    // Binding and closing a probe yields a port that was free a moment ago.
    const uint16_t freePort = OpenOnLoopback(probe);
    probe.Close();
    // When the protocol socket gets the fixed port itself, no separate fixed-port socket is
    // opened, so its descriptor stays -1.
    EXPECT_EQ(direct.BindProtocolSocket(freePort, 0, freePort), freePort);
    EXPECT_EQ(direct.FixedPort().GetSocket(), -1);
}

TEST(CSessionSockets, ReadsTheRtpSocketFirstOneDatagramPerCall) {
    CSessionSockets sockets;
    sockets.SetBindAddress(INADDR_LOOPBACK);
    CUDPSock probe;
    const uint16_t fixedPort = OpenOnLoopback(probe);
    probe.Close();
    const uint16_t protocolPort = sockets.BindProtocolSocket(0, 0, fixedPort);
    ASSERT_GT(protocolPort, 0);
    const uint16_t rtpPort = OpenOnLoopback(probe);
    probe.Close();
    ASSERT_EQ(sockets.BindRtpSocket(rtpPort), 0);

    CUDPSock peer;
    OpenOnLoopback(peer);
    // Only the first byte is set, so the check on data[0] tells the two datagrams apart.
    const uint8_t protocolBytes[30] = {1};
    const uint8_t rtpBytes[12] = {2};
    peer.SendTo(protocolBytes, 30, Loopback(protocolPort), true);
    peer.SendTo(rtpBytes, 12, Loopback(rtpPort), true);
    // Both datagrams must have arrived before the first ReadPacket, so the order seen depends only
    // on ReadPacket's preference for the RTP socket.
    ASSERT_TRUE(sockets.Protocol().WaitForData(5000));
    ASSERT_TRUE(sockets.Rtp().WaitForData(5000));

    transport_t record;
    sockaddr_in from;
    // The protocol datagram was sent first, but the RTP one comes back first.
    EXPECT_EQ(sockets.ReadPacket(1000, &record, &from), 12);
    EXPECT_EQ(record.kind, kTransportRtp);
    EXPECT_EQ(record.length, 12);
    EXPECT_EQ(sockets.ReadPacket(1000, &record, &from), 30);
    EXPECT_EQ(record.kind, kTransportProtocol);
    EXPECT_EQ(record.data[0], 1);
    EXPECT_EQ(sockets.GetReceivedPackets(), 2u);
    // Each received datagram is counted with 28 extra bytes: 12 + 30 + 2 * 28 = 98.
    EXPECT_EQ(sockets.GetReceivedBytes(), 12u + 30 + 2 * 28);

    EXPECT_EQ(sockets.ReadPacket(10, &record, &from), -1);  // time-out
    // A time-out resets the record's kind to kTransportNone, so leftovers from the previous read
    // cannot be mistaken for a packet.
    EXPECT_EQ(record.kind, kTransportNone);
    sockets.CloseAll();
    EXPECT_EQ(sockets.ReadPacket(10, &record, &from), -1);
}

}  // namespace
