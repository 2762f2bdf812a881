/*
 * Pure helpers that turn raw counters into the figures the info window's bars and fields show.
 */
#include "participants/ui/InfoFigures.h"

#include <algorithm>

#include "participants/CClient.h"

info_bar_t ClampBar(int value, int maximum) {
    info_bar_t bar;
    // A negative maximum becomes 0 and the value is held within 0 to the maximum: (150, 100) gives
    // 100 of 100, (5, -3) gives 0 of 0.
    bar.maximum = std::max(maximum, 0);
    bar.value = std::clamp(value, 0, bar.maximum);
    return bar;
}

double PercentOf(double part, double rest) {
    const double whole = part + rest;
    return whole > 0 ? part * 100.0 / whole : 0.0;
}

session_rates_t SessionRates(const netstat_t& previous, const netstat_t& now, int64_t elapsedMs) {
    session_rates_t rates;
    if (elapsedMs <= 0)
        return rates;
    const double ms = double(elapsedMs);
    // Counters wrap: the unsigned difference is the step.
    rates.recvKbps = double(uint32_t(now.recvBytes - previous.recvBytes)) * 8 / ms;
    rates.sentKbps = double(uint32_t(now.sentBytes - previous.sentBytes)) * 8 / ms;
    rates.recvPacketsPerSecond =
        double(uint32_t(now.recvPackets - previous.recvPackets)) * 1000 / ms;
    rates.sentPacketsPerSecond =
        double(uint32_t(now.sentPackets - previous.sentPackets)) * 1000 / ms;
    return rates;
}

reception_figures_t ReceptionFigures(const clientstats_t& stats) {
    reception_figures_t figures;
    figures.lossPercent = PercentOf(stats.lostVideoPackets, stats.packets);
    figures.averageFrameSize = stats.frames > 0 ? stats.videoBytes / stats.frames : 0.0;
    figures.abandonedPercent = PercentOf(stats.abandonedFrames, stats.frames);
    return figures;
}
