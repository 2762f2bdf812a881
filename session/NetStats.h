#pragma once

#include <cstdint>

// The session's traffic counters, as the info window reads them.
struct netstat_t {
    uint32_t retransmissions = 0;  // chat items sent again on request
    uint32_t itemsRequested = 0;   // chat items we asked for
    uint32_t recvPackets = 0;      // datagrams received from any source
    uint32_t recvBytes = 0;        // bytes received from any source (28 per datagram added)
    uint32_t recvErrors = 0;
    double recvLoss = 0;  // percent
    uint32_t sentPackets = 0;
    uint32_t sentBytes = 0;
    uint32_t sendErrors = 0;
    double sendLoss = 0;  // percent
    // Shed by the input queue while the main thread fell behind: whole video frames, and
    // the datagrams they had.
    uint32_t droppedFrames = 0;
    uint32_t droppedDatagrams = 0;
};

// Rates since the previous refresh of the statistics.
struct traffic_rates_t {
    uint32_t recvKbps = 0;
    uint32_t sentKbps = 0;
    uint32_t recvPacketsPerSecond = 0;
    uint32_t sentPacketsPerSecond = 0;
};

// (bytes - previous) * 8 / ms and (datagrams - previous) * 1000 / ms; zero when no time passed.
inline traffic_rates_t ComputeTrafficRates(const netstat_t& previous, const netstat_t& now,
                                           uint32_t elapsedMs) {
    traffic_rates_t rates;
    if (elapsedMs == 0)
        return rates;
    const uint64_t ms = elapsedMs;
    rates.recvKbps = uint32_t(uint64_t(now.recvBytes - previous.recvBytes) * 8 / ms);
    rates.sentKbps = uint32_t(uint64_t(now.sentBytes - previous.sentBytes) * 8 / ms);
    rates.recvPacketsPerSecond =
        uint32_t(uint64_t(now.recvPackets - previous.recvPackets) * 1000 / ms);
    rates.sentPacketsPerSecond =
        uint32_t(uint64_t(now.sentPackets - previous.sentPackets) * 1000 / ms);
    return rates;
}
