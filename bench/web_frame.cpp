// The host's game frame on the heaviest map (map 7, a room of four on the in-process hub),
// built the same way natively and for the web (run under node): bench/web_frame.sh runs
// both and prints their ratio. A plain program, since Google Benchmark has no web build.
//
//   bench_web_frame [map] [frames]    prints one line: map, frames, mean/p50/p99/max in µs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/RoomOfFour.h"

namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int map = argc > 1 ? std::atoi(argv[1]) : 7;
    const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1200;
    bench::RoomOfFour room(map, "13579", 11);
    if (!room.error.empty()) {
        std::fprintf(stderr, "web_frame: %s\n", room.error.c_str());
        return 1;
    }
    for (size_t i = 0; i < room.peers.size(); ++i) room.ManagerOf(i)->gameStart = true;
    room.Frames(120);
    std::vector<double> t;
    t.reserve(size_t(frames));
    // Wall time on both builds: a web page has no per-thread CPU clock.
    for (int i = 0; i < frames; ++i) t.push_back(room.TimedFrame(0, WallSeconds));
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double x : t) sum += x;
    auto at = [&](double q) { return t[std::min(t.size() - 1, size_t(q * double(t.size())))] * 1e6; };
    std::printf("map %d frames %d mean_us %.1f p50_us %.1f p99_us %.1f max_us %.1f\n", map, frames,
                sum / double(t.size()) * 1e6, at(0.5), at(0.99), t.back() * 1e6);
    return 0;
}
