#pragma once
// Per-frame times kept and reported as tails beside the mean: a frame budget is broken by
// its spikes, which a mean hides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

/// This thread's CPU seconds: one device's frame apart from the others of an in-process room.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Seconds of wall-clock time since some fixed point.
inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Reports per-frame times (seconds) as µs counters: mean, p50, p99, max and the frames
/// over 1 ms.
inline void ReportTails(benchmark::State& state, std::vector<double> t) {
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double x : t) sum += x;
    auto at = [&](double q) { return t[std::min(t.size() - 1, size_t(q * double(t.size())))] * 1e6; };
    state.counters["mean_us"] = sum / double(t.size()) * 1e6;
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = t.back() * 1e6;
    state.counters["over_1ms"] = double(std::count_if(t.begin(), t.end(), [](double x) { return x > 1e-3; }));
    state.counters["frames"] = double(t.size());
}

/// Runs `frame` once per iteration, keeping what each took by `clock`.
template <class Frame>
void TimeFrames(benchmark::State& state, Frame frame, double (*clock)() = WallSeconds) {
    std::vector<double> times;
    for (auto _ : state) {
        const double t0 = clock();
        frame();
        times.push_back(clock() - t0);
    }
    ReportTails(state, std::move(times));
}

}  // namespace bench
