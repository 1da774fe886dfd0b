// Scene loads and screen captures as the player feels them, headless:
//   BM_StartUp         a cold start (empty resource store) into a scene: the
//                      engine, the build list, the scene and its first frame
//   BM_SceneChange     the longest frame from the one that loads the next
//                      scene up to three seconds after it (first-use loads
//                      included), after a stay of four seconds in the first
//                      scene at 60 frames a second (two seconds of fade-in and
//                      two of fade-out: the least any scene is shown)
//   BM_CaptureFrame    a level frame on the main thread while every frame is
//                      captured to a PNG file (holding S, or recording)
// Every iteration starts from an empty resource store, as a new run does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/resources/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60;

struct Quiet {
    Quiet() {
        old = th::setLogSink([](th::LogLevel, std::string_view) {});
        th::setDataSearchPath({TARNHOLD_DATA_DIR, TARNHOLD_GEN_DIR});
        dir = std::filesystem::temp_directory_path() / "tarnhold-bench-scenes";
        std::filesystem::create_directories(dir);
        th::setPersistentDataPath(dir.string());
    }
    ~Quiet() {
        th::setLogSink(old);
        std::filesystem::remove_all(dir);
    }
    th::LogSink old;
    std::filesystem::path dir;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::unique_ptr<th::Engine> startAt(int scene) {
    th::Resources::reset();
    th::EngineConfig cfg;
    cfg.headless = true;
    auto engine = std::make_unique<th::Engine>(cfg);
    if (!engine->world().loadBuildList() || !engine->world().loadSceneNow(scene)) return nullptr;
    engine->runFrame({}, kDt);
    return engine;
}

// Frames at 60 a second of wall time for `duration` seconds, the rest of
// each frame's budget slept away as a window would.
void stay(th::Engine& engine, double duration) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
    auto next = Clock::now();
    while (Clock::now() < until) {
        engine.runFrame({}, kDt);
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kDt));
        std::this_thread::sleep_until(next);
    }
}

void BM_StartUp(benchmark::State& state) {
    Quiet quiet;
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
BENCHMARK(BM_StartUp)->ArgName("scene")->Arg(0)->Arg(1)->Arg(2)->Arg(8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SceneChange(benchmark::State& state) {
    Quiet quiet;
    const int from = static_cast<int>(state.range(0)), to = static_cast<int>(state.range(1));
    double worstChangeFrame = 0;
    for (auto _ : state) {
        auto engine = startAt(from);
        if (!engine) {
            state.SkipWithError("the first scene did not load");
            return;
        }
        stay(*engine, 4.0);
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
    Quiet quiet;
    auto engine = startAt(2);
    if (!engine) {
        state.SkipWithError("the level did not load");
        return;
    }
    const auto dir = quiet.dir / "captures";
    std::filesystem::create_directories(dir);
    const bool capture = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (capture) th::ScreenCapture::captureScreenshot((dir / ("frame_" + std::to_string(n++) + ".png")).string());
        engine->runFrame({}, kDt);
    }
    engine.reset();  // every capture asked for is on disk once the engine is gone
    const auto written = static_cast<int>(std::distance(std::filesystem::directory_iterator(dir), {}));
    if (written != n) state.SkipWithError("not every capture was written");
    state.SetLabel(capture ? "capturing every frame" : "no capture");
}
BENCHMARK(BM_CaptureFrame)->ArgName("capture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
