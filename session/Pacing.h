#pragma once

#include <cstdint>

// The pacing arithmetic of a paced socket: every 20 ms the budget is refilled with the bytes
// the rate limit allows in that slice. Bytes count 28 per datagram for the IP and UDP headers.

constexpr int kPacingSliceMs = 20;
constexpr int kDatagramOverhead = 28;

// Bytes a rate of `kbps` kilobits per second allows in 20 ms, rounded up.
int PacingQuota(double kbps);

// The budget after one refill: unused budget is not carried over, an overdraft is paid first.
int RefillBudget(int budget, int quota);

// The budget after sending `sentBytes` (the datagram's size) while paced; it may go negative.
inline int ChargeBudget(int budget, int sentBytes) {
    return budget - (sentBytes + kDatagramOverhead);
}
