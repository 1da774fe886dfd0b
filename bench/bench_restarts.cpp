// Memory over a long run of scene loads, headless: does anything grow with
// every load? BM_Restarts loads scenes one after another in one engine, as
// a player who restarts a level again and again (level 1 and open waters,
// with the main menu between them now and then), each scene shown for half a
// second of game time at 60 frames a second (no sleeping) and the next one
// prepared for (prepareScene) as the scene fader does. Reports malloc's heap
// and the resident set after a warm-up (the first tenth of the run) and at
// the end, and the growth in between per thousand loads: flat memory is a
// growth near 0.
//
// The run lasts TARNHOLD_RESTART_SECONDS seconds of wall time (default 60):
//   build/bench_restarts                                   a minute
//   TARNHOLD_RESTART_SECONDS=3600 build/bench_restarts     the full hour
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchQuiet.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/resources/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60;

double runSeconds() {
    const char* v = std::getenv("TARNHOLD_RESTART_SECONDS");
    const double s = v ? std::atof(v) : 60.0;
    return s > 0 ? s : 60.0;
}

double rssBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

// Frees what malloc keeps cached for reuse, so that the figures show what
// is held, not what was held once.
double heldHeapBytes() {
    ::malloc_trim(0);
    return bench::heapBytes();
}

void BM_Restarts(benchmark::State& state) {
    bench::Quiet quiet("restarts");
    const double seconds = runSeconds();
    // Level 1, open waters, level 1 again and the main menu: a restart of
    // the same scene and switches between scenes.
    const int tour[] = {2, 7, 2, 1};
    for (auto _ : state) {
        th::Resources::reset();
        th::EngineConfig cfg;
        cfg.headless = true;
        auto engine = std::make_unique<th::Engine>(cfg);
        if (!engine->world().loadBuildList() || !engine->world().loadSceneNow(tour[0])) {
            state.SkipWithError("the first scene did not load");
            return;
        }
        const auto begin = Clock::now();
        const auto warm =
            begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds / 10));
        const auto until = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        double heapStart = 0, rssStart = 0, heapPeak = 0;
        long loads = 0, loadsAtStart = 0;
        bool warmedUp = false;
        for (std::size_t step = 1; Clock::now() < until; ++step) {
            const int next = tour[step % std::size(tour)];
            for (int frame = 0; frame < 30; ++frame) {
                if (frame == 10)
                    th::Resources::prepareScene(engine->world().buildList().at(static_cast<std::size_t>(next)));
                engine->runFrame({}, kDt);
            }
            engine->world().loadScene(next);
            engine->runFrame({}, kDt);
            ++loads;
            if (!warmedUp && Clock::now() >= warm) {
                warmedUp = true;
                heapStart = heldHeapBytes();
                rssStart = rssBytes();
                loadsAtStart = loads;
            }
            if (loads % 200 == 0) heapPeak = std::max(heapPeak, heldHeapBytes());
        }
        const double heapEnd = heldHeapBytes(), rssEnd = rssBytes();
        const double perThousand = 1000.0 / static_cast<double>(std::max(1L, loads - loadsAtStart));
        state.counters["loads"] = static_cast<double>(loads);
        state.counters["heap_start_MB"] = heapStart / 1e6;
        state.counters["heap_end_MB"] = heapEnd / 1e6;
        state.counters["heap_peak_MB"] = std::max(heapPeak, heapEnd) / 1e6;
        state.counters["heap_growth_kB_per_1000_loads"] = (heapEnd - heapStart) / 1e3 * perThousand;
        state.counters["rss_start_MB"] = rssStart / 1e6;
        state.counters["rss_end_MB"] = rssEnd / 1e6;
        engine.reset();
        th::Resources::reset();
    }
}
BENCHMARK(BM_Restarts)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
