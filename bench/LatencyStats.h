#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Per-operation latencies a benchmark collects itself, for medians and tail figures that
// Google Benchmark's means hide.
using LatencyClock = std::chrono::steady_clock;

inline double Micros(LatencyClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * double(values.size() - 1) + 0.5)];
}

inline double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}
