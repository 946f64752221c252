#pragma once
// Small helpers the bench programs share: a monotonic clock, medians and the rows of the
// result table ("row|FIGURE|OURS|MPV|RATIO|GOAL|VERDICT", which bench/run.sh lays out).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cl::bench {

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median time of runs calls of work, in milliseconds.
inline double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        work();
        times.push_back(NowMs() - start);
    }
    return Median(times);
}

inline std::string Format(double value, int decimals = 1) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One row of the table; empty fields stay empty ("-" is kept for "not measured").
inline void Row(const std::string& figure, const std::string& ours, const std::string& mpv = {},
                const std::string& ratio = {}, const std::string& goal = {}, const std::string& verdict = {}) {
    std::printf("row|%s|%s|%s|%s|%s|%s\n", figure.c_str(), ours.c_str(), mpv.c_str(), ratio.c_str(), goal.c_str(),
                verdict.c_str());
    std::fflush(stdout);
}

inline std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace cl::bench
