// Level play speed: one frame of a wave level with 30 pirates afloat
// (headless: the frame's draw list is built but not turned into pixels;
// and with every frame rasterised at 540 x 960), and a whole level played
// by the autoplay bot on a fixed step, reported as game time per wall time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "devtools/Autoplay.h"
#include "level/GameManager.h"
#include "level/MenuInGame.h"
#include "level/NPCWaveSpawner.h"
#include "level/Treasure.h"
#include "pirates/NPCBugger.h"
#include "BenchQuiet.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/draw/MediaSystem.h"

namespace {

constexpr int kOpenWaters = 7;  // build index of the open-waters level
constexpr int kLevel1 = 2;
constexpr double kDt = 1.0 / 60;

using bench::Quiet;

std::unique_ptr<th::Engine> openLevel(int buildIndex) {
    th::EngineConfig cfg;
    cfg.headless = true;
    cfg.screenWidth = 540;
    cfg.screenHeight = 960;
    auto engine = std::make_unique<th::Engine>(cfg);
    if (!engine->world().loadBuildList() || !engine->world().loadSceneNow(buildIndex)) return nullptr;
    engine->runFrame({}, kDt);
    return engine;
}

// A wave level frozen in a busy moment: 30 pirates afloat, the spawner
// stopped, and the treasure already taken so that arrivals end nothing.
std::unique_ptr<th::Engine> busyLevel() {
    auto engine = openLevel(kOpenWaters);
    if (!engine) return nullptr;
    if (auto* menu = th::findObjectOfType<MenuInGame>()) menu->ResumeGame();
    engine->runFrame({}, kDt);
    if (auto* spawner = th::findObjectOfType<NPCWaveSpawner>()) spawner->setEnabled(false);
    Treasure* treasure = th::findObjectOfType<Treasure>();
    if (!treasure) return nullptr;
    treasure->reached = true;
    const char* kinds[] = {"templates/pirates/pawn.json", "templates/pirates/master1.json",
                           "templates/pirates/master2.json"};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-2.5f, 2.5f), y(0.0f, 6.0f);
    for (int i = 0; i < 30; ++i) {
        const th::Template* t = th::Template::load(kinds[i % 3]);
        th::GameObject* o = t ? th::instantiate(t, {x(rng), y(rng), 0}, {}) : nullptr;
        if (!o) return nullptr;
        if (auto* b = o->getComponent<NPCBugger>()) {
            b->target = treasure->gameObject();
            b->setLevel(static_cast<float>(1 + i % 9));
            b->hitpoints = 1e9f;  // they stay afloat for the whole benchmark
        }
    }
    for (int i = 0; i < 120; ++i) engine->runFrame({}, kDt);  // every pirate under way
    return engine;
}

void BM_WaveFrame30Pirates(benchmark::State& state) {
    Quiet quiet("level");
    auto engine = busyLevel();
    if (!engine) {
        state.SkipWithError("the open-waters level did not load");
        return;
    }
    const bool raster = state.range(0) != 0;
    th::MediaSystem* media = th::MediaSystem::current();
    for (auto _ : state) {
        engine->runFrame({}, kDt);
        if (raster && media) benchmark::DoNotOptimize(media->capture(1));
    }
    state.counters["pirates"] = static_cast<double>(th::findObjectsOfType<NPCBugger>().size());
    state.SetLabel(raster ? "rasterised 540x960" : "draw list only");
}
BENCHMARK(BM_WaveFrame30Pirates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AutoplayWholeLevel(benchmark::State& state) {
    Quiet quiet("level");
    double gameSeconds = 0;
    std::int64_t seed = 1;
    for (auto _ : state) {
        auto engine = openLevel(static_cast<int>(state.range(0)));
        if (!engine) {
            state.SkipWithError("the level did not load");
            return;
        }
        AutoplayBot bot(AutoplaySkill::of(0.5f), static_cast<std::uint64_t>(seed++));
        const double dt = 0.016;
        for (int frame = 0; frame < 200000 && !bot.levelOver(); ++frame) {
            th::InputFrame in;
            bot.play(in);
            engine->runFrame(in, dt);
            gameSeconds += dt;
        }
    }
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplayWholeLevel)
    ->Arg(kLevel1)
    ->Arg(kOpenWaters)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
