#pragma once

#include <cstdint>
#include <string>

#include "session/NetStats.h"

struct clientstats_t;

// A bar of the info window: the value it shows (never above the maximum, never below 0) and
// the maximum. A maximum of 0 is an empty bar, not an unknown one.
struct info_bar_t {
    int value = 0;
    int maximum = 0;
};
info_bar_t ClampBar(int value, int maximum);

// `part` as a percentage of `part` + `rest`; 0 when both are 0.
double PercentOf(double part, double rest);

// The reception panel's derived figures from a participant's per-second rates.
struct reception_figures_t {
    double lossPercent = 0;       // lost video datagrams of lost + received
    double averageFrameSize = 0;  // video bytes per frame; 0 without frames
    double abandonedPercent = 0;  // abandoned frames of abandoned + decoded
};
reception_figures_t ReceptionFigures(const clientstats_t& stats);

// The session's traffic per second between two readings of its counters, as fractions: a
// session idling at one record every three seconds is not "0". Zero when no time passed.
struct session_rates_t {
    double recvKbps = 0;
    double sentKbps = 0;
    double recvPacketsPerSecond = 0;
    double sentPacketsPerSecond = 0;
};
session_rates_t SessionRates(const netstat_t& previous, const netstat_t& now, int64_t elapsedMs);

// What the session panel shows of the running session, read on the main thread.
struct conn_stats_t {
    std::string description;  // the reflector's (Mac Roman)
    uint32_t reflectorAddress = 0;
    uint32_t publicAddress = 0;  // network order
    double inputQueue = 0;       // mean lengths
    double sendQueue = 0;
    int roundTripMs = 0;
    netstat_t counters;
    uint64_t refusedParticipants = 0;  // new addresses dropped at the participant limit
};
