// Window pacing without vsync, over a loop shaped like the game's: poll
// input (0.2 to 1.5 ms here, as a window's event queue takes), run the
// frame (3 ms of work), then wait for the next frame.
//   BM_PaceSleepRest   the naive rule: sleep 1/60 s minus the time since
//                      the input was polled (leaves out polling and the
//                      sleep's own overshoot)
//   BM_PaceFramePacer  th::FramePacer: frames due at fixed clock points
// Counters: mean frames per second, the 99.9th percentile and the longest
// interval between frame starts, in ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "platform/core/FramePacer.h"

namespace {

using Clock = std::chrono::steady_clock;

void busy(std::chrono::microseconds d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {}
}

template <typename Wait>
void paceLoop(benchmark::State& state, Wait&& wait) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> poll(200, 1500);
    std::vector<double> intervals;
    for (auto _ : state) {
        intervals.clear();
        auto prev = Clock::now();
        for (int frame = 0; frame < 600; ++frame) {
            busy(std::chrono::microseconds(poll(rng)));  // input
            const auto polled = Clock::now();
            busy(std::chrono::microseconds(3000));  // the frame
            wait(polled);
            const auto now = Clock::now();
            intervals.push_back(std::chrono::duration<double, std::milli>(now - prev).count());
            prev = now;
        }
    }
    double total = 0;
    for (double v : intervals) total += v;
    std::sort(intervals.begin(), intervals.end());
    state.counters["fps_mean"] = 1000.0 * static_cast<double>(intervals.size()) / total;
    state.counters["interval_p999_ms"] =
        intervals[static_cast<std::size_t>(0.999 * static_cast<double>(intervals.size() - 1))];
    state.counters["interval_max_ms"] = intervals.back();
}

void BM_PaceSleepRest(benchmark::State& state) {
    const double budget = 1.0 / 60.0;
    paceLoop(state, [&](Clock::time_point polled) {
        const double spent = std::chrono::duration<double>(Clock::now() - polled).count();
        if (spent < budget) std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    });
}
BENCHMARK(BM_PaceSleepRest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaceFramePacer(benchmark::State& state) {
    th::FramePacer pacer(60.0);
    paceLoop(state, [&](Clock::time_point) { pacer.wait(); });
}
BENCHMARK(BM_PaceFramePacer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
