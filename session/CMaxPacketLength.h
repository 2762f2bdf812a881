#pragma once

#include <mutex>

// The largest datagram the session builds. Kept between 400 (room for a full open/continue
// record and a useful video fragment) and 1472 (an Ethernet frame without IP and UDP headers).
constexpr int kMinPacketLength = 400;
constexpr int kMaxPacketLength = 1472;

int ClampPacketLength(int length);

// The shared maximum, with its own lock: set from the packet-size preference at every session
// start, read by every thread that cuts datagrams.
class CMaxPacketLength {
public:
    int GetMaxPacketLength() const;
    void SetMaxPacketLength(int length);

private:
    mutable std::mutex fLock;
    int fLength = kMaxPacketLength;
};
