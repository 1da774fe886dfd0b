// Scene loads and screen captures as the player feels them, headless:
//   BM_StartUp         a cold start (empty resource store) into a scene: the
//                      engine, the build list, the scene and its first frame
//   BM_SceneChange     the longest frame from the one that loads the next
//                      scene up to three seconds after it (first-use loads
//                      and the release of the old scene's pictures
//                      included), after a stay of four seconds in the first
//                      scene at 60 frames a second (two seconds of fade-in and
//                      two of fade-out: the least any scene is shown); the
//                      next scene is prepared for (prepareScene) as the fade-out starts, as
//                      the scene fader does
//   BM_CaptureFrame    a level frame on the main thread, 300 frames at 60 a
//                      second, while every frame is captured to a PNG file
//                      (holding S, or recording); all files checked after
//   BM_DefenceGrid     the defence map's grid build on the loaded map: the
//                      probe of every cell, with and without the markers on
//                      blocked cells, and the path finder over the grid
//   BM_HeadlessTour    scenes 0 -> 1 -> 2 -> 1 -> 8, four seconds each at 60
//                      frames a second, each next scene prepared for two
//                      seconds before its load (as the fader does): the peak
//                      of malloc's heap and of the game's own (BenchGameHeap.h;
//                      no display driver in the process), of the decoded
//                      pictures the store holds,
//                      peak RSS, and the longest frame
// Every iteration starts from an empty resource store, as a new run does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "pirates/TarnholdLevel.h"
#include "BenchGameHeap.h"
#include "BenchMemory.h"
#include "BenchQuiet.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/resources/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60;

using bench::Quiet;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A cold start into `scene`, its own files read ahead, as the game's loop does.
std::unique_ptr<th::Engine> startAt(int scene) {
    th::Resources::reset();
    th::EngineConfig cfg;
    cfg.headless = true;
    auto engine = std::make_unique<th::Engine>(cfg);
    if (!engine->world().loadBuildList()) return nullptr;
    th::Resources::readAhead(engine->world().buildList().at(static_cast<std::size_t>(scene)), false);
    if (!engine->world().loadSceneNow(scene)) return nullptr;
    engine->runFrame({}, kDt);
    return engine;
}

// What the scene fader does as its fade-out starts: room is made for the
// next scene, whose files are read ahead.
void announce(th::Engine& engine, int scene) {
    th::Resources::prepareScene(engine.world().buildList().at(static_cast<std::size_t>(scene)));
}

// Frames at 60 a second of wall time for `duration` seconds, the rest of
// each frame's budget slept away as a window would; the scene `next` is
// announced for the last two seconds.
void stay(th::Engine& engine, double duration, int nextScene) {
    const auto begin = Clock::now();
    const auto until = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
    const auto fadeOut = until - std::chrono::seconds(2);
    bool announced = false;
    auto next = Clock::now();
    while (Clock::now() < until) {
        if (!announced && Clock::now() >= fadeOut) {
            announce(engine, nextScene);
            announced = true;
        }
        engine.runFrame({}, kDt);
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDt));
        std::this_thread::sleep_until(next);
    }
}

void BM_StartUp(benchmark::State& state) {
    Quiet quiet("scenes");
    const int scene = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto engine = startAt(scene);
        const double took = seconds(Clock::now() - begin);
        if (!engine) {
            state.SkipWithError("the scene did not load");
            return;
        }
        state.SetIterationTime(took);
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUp)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_SceneChange(benchmark::State& state) {
    Quiet quiet("scenes");
    const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    double worstChangeFrame = 0;
    for (auto _ : state) {
        auto engine = startAt(from);
        if (!engine) {
            state.SkipWithError("the first scene did not load");
            return;
        }
        stay(*engine, 4.0, to);
        engine->world().loadScene(to);
        double worst = 0, changeFrame = 0;
        for (int frame = 0; frame < 180; ++frame) {
            const auto begin = Clock::now();
            engine->runFrame({}, kDt);
            const double took = seconds(Clock::now() - begin);
            if (frame == 0) changeFrame = took;
            worst = std::max(worst, took);
        }
        if (engine->world().activeSceneBuildIndex() != to) {
            state.SkipWithError("the second scene did not load");
            return;
        }
        worstChangeFrame = std::max(worstChangeFrame, changeFrame);
        state.SetIterationTime(worst);
    }
    state.counters["load_frame_ms"] = worstChangeFrame * 1000;
}
BENCHMARK(BM_SceneChange)
    ->ArgNames({"from", "to"})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({2, 1})
    ->Args({1, 8})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_CaptureFrame(benchmark::State& state) {
    Quiet quiet("scenes");
    auto engine = startAt(2);
    if (!engine) {
        state.SkipWithError("the level did not load");
        return;
    }
    const auto dir = quiet.dir / "captures";
    std::filesystem::create_directories(dir);
    const bool capture = state.range(0) != 0;
    int n = 0;
    double worst = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (capture) th::ScreenCapture::captureScreenshot((dir / ("frame_" + std::to_string(n++) + ".png")).string());
        engine->runFrame({}, kDt);
        const double took = seconds(Clock::now() - begin);
        state.SetIterationTime(took);
        worst = std::max(worst, took);
        // Frames at 60 a second, as in play: the time a frame has, not more.
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDt));
        std::this_thread::sleep_until(next);
    }
    state.counters["worst_frame_ms"] = worst * 1000;
    engine.reset();  // every capture asked for is on disk once the engine is gone
    const auto written = static_cast<int>(std::distance(std::filesystem::directory_iterator(dir), {}));
    if (written != n) state.SkipWithError("not every capture was written");
    state.SetLabel(capture ? "capturing every frame" : "no capture");
}
BENCHMARK(BM_CaptureFrame)
    ->ArgName("capture")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void BM_HeadlessTour(benchmark::State& state) {
    Quiet quiet("scenes");
    double peakHeap = 0, peakPictures = 0, worst = 0;
    const std::vector<int> tour{0, 1, 2, 1, 8};
    bench::resetGameHeapPeak();
    for (auto _ : state) {
        auto engine = startAt(tour.front());
        if (!engine) {
            state.SkipWithError("the intro did not load");
            return;
        }
        for (std::size_t step = 0; step < tour.size(); ++step) {
            if (step > 0) engine->world().loadScene(tour[step]);
            auto next = Clock::now();
            for (int frame = 0; frame < 240; ++frame) {
                const auto begin = Clock::now();
                if (frame == 120 && step + 1 < tour.size()) announce(*engine, tour[step + 1]);
                engine->runFrame({}, kDt);
                worst = std::max(worst, seconds(Clock::now() - begin));
                peakPictures = std::max(peakPictures, static_cast<double>(th::Resources::residentPictureBytes()));
                peakHeap = std::max(peakHeap, bench::heapBytes());
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDt));
                std::this_thread::sleep_until(next);
            }
        }
        state.SetIterationTime(worst);
        engine.reset();
        th::Resources::reset();
    }
    state.counters["heap_peak_MB"] = peakHeap / 1e6;
    state.counters["game_heap_peak_MB"] = bench::gameHeapPeakBytes() / 1e6;
    state.counters["pictures_peak_MB"] = peakPictures / 1e6;
    state.counters["rss_peak_MB"] = bench::peakRssBytes() / 1e6;  // the process's: run this benchmark alone
}
BENCHMARK(BM_HeadlessTour)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DefenceGrid(benchmark::State& state) {
    Quiet quiet("scenes");
    auto engine = startAt(8);
    TarnholdLevel* map = engine ? th::findObjectOfType<TarnholdLevel>() : nullptr;
    if (!map) {
        state.SkipWithError("the defence map did not load");
        return;
    }
    const bool markers = state.range(0) != 0;
    int blocked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        th::GameObject* o = engine->world().create("Grid");
        auto* level = o->addComponent<TarnholdLevel>();
        level->mapBoundary = map->mapBoundary;
        level->debugParent = map->debugParent;
        level->debugPrefab = markers ? map->debugPrefab : nullptr;
        level->mapSize = map->mapSize;
        state.ResumeTiming();
        level->start();
        state.PauseTiming();
        blocked = 0;
        for (const auto& column : level->grid())
            blocked += static_cast<int>(std::count(column.begin(), column.end(), 1));
        th::destroyImmediate(o);
        if (th::GameObject* parent = map->debugParent.get()) {
            const auto children = parent->children();  // a copy: destroying changes the list
            for (std::size_t i = static_cast<std::size_t>(blocked); i < children.size(); ++i)
                th::destroyImmediate(children[i]);
        }
        state.ResumeTiming();
    }
    state.counters["blocked"] = blocked;
    state.SetLabel(markers ? "with markers" : "probe only");
}
BENCHMARK(BM_DefenceGrid)->ArgName("markers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
