// Frame times, start-up and memory of the game's own loop (th::runGame) in a
// window. Needs a display; under CI or a terminal run it in a virtual one:
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench_window --benchmark_filter=Tour
// Run one benchmark per process when the memory figures matter: peak RSS
// is the process's.
//
//   BM_WindowTour      scenes 0 -> 1 -> 2 -> 1 -> 8, `stay` frames each:
//                      mean frames per second, the intervals between the
//                      frames' presents (p50, p99.9, max: when frames reach
//                      the player; beside them the p99.9 and count over
//                      20 ms of the intervals between the ends of the loop's
//                      frames), the longest frame at a scene change, the peak
//                      of malloc's heap (the whole process, with the GL
//                      driver), of the game's own heap (BenchGameHeap.h) and
//                      peak RSS, and on stderr the frames over 20 ms; each next
//                      scene is prepared for two seconds before its load
//                      (Resources::prepareScene), as the scene fader does
//                      while it fades out
//   BM_WindowCapture   level 1 while S is held (a capture every frame), and
//                      without it; cores_busy: the process's CPU time over wall time
//   BM_WindowStartUp   from the call of runGame to the end of the first frame
//   BM_WindowAutoplay  level 1 played by the autoplay bot for `frames`
//                      frames (waves, sinks, crate drops): frames over 20 ms
//                      after the first, the longest, and on stderr where they
//                      were (run it with MESA_SHADER_CACHE_DISABLE=true for a
//                      player's first launch)
//   BM_WindowPirates   the open-waters level with `pirates` pirates afloat
//                      (spawner stopped, none of them sinks): intervals,
//                      CPU time per frame of the whole process and of the
//                      main thread, and the rest (the GL driver's rasteriser
//                      threads: nothing else runs then); `sink` 100 sinks a
//                      hundred of them at once and measures the 360 frames
//                      after it
//
// Each is one iteration of manual time; the figures are counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGameHeap.h"
#include "BenchMemory.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/draw/MediaSystem.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "devtools/Autoplay.h"
#include "level/MenuInGame.h"
#include "level/NPCWaveSpawner.h"
#include "level/Treasure.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Template.h"

#include <cmath>
#include <ctime>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Recorded {
    std::vector<double> intervals;      // ms between the presents of consecutive frames (what the player sees)
    std::vector<double> loopIntervals;  // ms between the ends of consecutive frames (the loop's own rhythm)
    std::vector<double> changeFrames;   // ms of each frame that loaded a scene
    double firstFrameMs = 0;            // from the call of runGame to the end of the first frame
    double peakHeap = 0;
    double peakGameHeap = 0;
    double cpuMs = 0;   // CPU time of the whole process after the first frame
    double wallMs = 0;  // wall time after the first frame
    // Frames over 20 ms: which scene of the run (0 the first), its frame there, ms.
    struct Slow {
        std::size_t scene;
        int frame;
        double ms;
    };
    std::vector<Slow> slow;
};

// Runs the game with `options`, `schedule` scenes after the first, `stay`
// frames each (the next one prepared for, as a fader does, for the last 120); `hold` keys are
// held in every frame.
Recorded runWindow(th::RunOptions options, const std::vector<int>& schedule, int stay, std::vector<th::Key> hold = {}) {
    Recorded r;
    const std::filesystem::path save = std::filesystem::temp_directory_path() / "tarnhold-bench-window";
    std::filesystem::remove_all(save);
    std::filesystem::create_directories(save);
    options.saveDir = save.string();
    options.settings.push_back("capture.dir=" + (save / "captures").string());
    std::filesystem::create_directories(save / "captures");

    th::RunHooks& hooks = th::runHooks();
    const th::RunHooks saved = hooks;
    bench::resetGameHeapPeak();
    const auto begin = Clock::now();
    auto last = begin;
    auto lastShown = begin;
    int framesHere = 0;
    std::size_t next = 0;
    bool loading = false;
    hooks.beforeFrame = [&](th::Engine& engine, th::InputFrame& input) {
        if (saved.beforeFrame) saved.beforeFrame(engine, input);
        for (th::Key k : hold) input.keysHeld[static_cast<std::size_t>(k)] = true;
    };
    hooks.afterFrame = [&](th::Engine& engine) {
        if (saved.afterFrame) saved.afterFrame(engine);
        const auto now = Clock::now();
        const th::MediaSystem* media = th::MediaSystem::current();
        const auto shown = media ? media->presentedAt() : now;
        if (r.firstFrameMs == 0) {
            r.firstFrameMs = ms(now - begin);
            r.cpuMs = -cpuMs(CLOCK_PROCESS_CPUTIME_ID);
            r.wallMs = -ms(now - begin);
        } else {
            r.intervals.push_back(ms(shown - lastShown));
            r.loopIntervals.push_back(ms(now - last));
            if (r.intervals.back() > 20.0) r.slow.push_back({next, framesHere, r.intervals.back()});
        }
        if (loading) r.changeFrames.push_back(ms(now - last));
        loading = false;
        last = now;
        lastShown = shown;
        r.peakHeap = std::max(r.peakHeap, bench::heapBytes());
        ++framesHere;
        if (framesHere == stay - 120 && next < schedule.size()) {
            th::Resources::prepareScene(engine.world().buildList().at(static_cast<std::size_t>(schedule[next])));
        }
        if (framesHere >= stay) {
            if (next >= schedule.size()) {
                r.cpuMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID);
                r.wallMs += ms(now - begin);
                engine.requestQuit();
                return;
            }
            engine.world().loadScene(schedule[next++]);
            framesHere = 0;
            loading = true;
        }
    };
    th::runGame(options);
    r.peakGameHeap = bench::gameHeapPeakBytes();
    hooks = saved;
    th::Resources::reset();
    std::filesystem::remove_all(save);
    return r;
}

void report(benchmark::State& state, const Recorded& r) {
    double total = 0;
    for (double v : r.intervals) total += v;
    state.SetIterationTime(total / 1000);
    state.counters["fps_mean"] = r.intervals.empty() ? 0 : 1000.0 * static_cast<double>(r.intervals.size()) / total;
    state.counters["interval_p50_ms"] = percentile(r.intervals, 0.5);
    state.counters["interval_p999_ms"] = percentile(r.intervals, 0.999);
    state.counters["interval_max_ms"] = percentile(r.intervals, 1.0);
    state.counters["loop_interval_p999_ms"] = percentile(r.loopIntervals, 0.999);
    state.counters["loop_over_20ms"] = static_cast<double>(
        std::count_if(r.loopIntervals.begin(), r.loopIntervals.end(), [](double v) { return v > 20.0; }));
    state.counters["over_33ms"] =
        static_cast<double>(std::count_if(r.intervals.begin(), r.intervals.end(), [](double v) { return v > 33.0; }));
    state.counters["change_frame_max_ms"] =
        r.changeFrames.empty() ? 0 : *std::max_element(r.changeFrames.begin(), r.changeFrames.end());
    state.counters["first_frame_ms"] = r.firstFrameMs;
    state.counters["heap_peak_MB"] = r.peakHeap / 1e6;
    state.counters["game_heap_peak_MB"] = r.peakGameHeap / 1e6;
    state.counters["rss_peak_MB"] = bench::peakRssBytes() / 1e6;
    state.counters["frames"] = static_cast<double>(r.intervals.size() + 1);
    state.counters["cores_busy"] = r.wallMs > 0 ? r.cpuMs / r.wallMs : 0;
    // Where the slowest frames were, for finding their cause (frame 0 loaded the scene).
    std::vector<Recorded::Slow> slow = r.slow;
    std::sort(slow.begin(), slow.end(), [](const Recorded::Slow& a, const Recorded::Slow& b) { return a.ms > b.ms; });
    std::fprintf(stderr, "%zu frames over 20 ms\n", slow.size());
    for (std::size_t i = 0; i < slow.size() && i < 20; ++i) {
        std::fprintf(stderr, "  scene %zu of the run, frame %d: %.1f ms\n", slow[i].scene, slow[i].frame, slow[i].ms);
    }
}

void BM_WindowTour(benchmark::State& state) {
    const int stay = static_cast<int>(state.range(0));
    for (auto _ : state) {
        th::RunOptions options;
        options.scene = 0;
        report(state, runWindow(options, {1, 2, 1, 8}, stay));
    }
}
BENCHMARK(BM_WindowTour)->ArgName("stay")->Arg(600)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WindowCapture(benchmark::State& state) {
    for (auto _ : state) {
        th::RunOptions options;
        options.scene = 2;
        std::vector<th::Key> hold;
        if (state.range(1) != 0) hold.push_back(th::Key::S);
        report(state, runWindow(options, {}, static_cast<int>(state.range(0)), hold));
    }
}
// Without S held: the same level's frames for comparison.
BENCHMARK(BM_WindowCapture)
    ->ArgNames({"frames", "held"})
    ->Args({600, 1})
    ->Args({600, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WindowStartUp(benchmark::State& state) {
    for (auto _ : state) {
        th::RunOptions options;
        options.scene = static_cast<int>(state.range(0));
        Recorded r = runWindow(options, {}, 2);
        state.SetIterationTime(r.firstFrameMs / 1000);
        state.counters["first_frame_ms"] = r.firstFrameMs;
    }
}
BENCHMARK(BM_WindowStartUp)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(2)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_WindowAutoplay(benchmark::State& state) {
    for (auto _ : state) {
        th::RunHooks& hooks = th::runHooks();
        const th::RunHooks saved = hooks;
        AutoplayBot bot(AutoplaySkill::of(0.5f), 1);
        hooks.beforeFrame = [&](th::Engine& engine, th::InputFrame& input) {
            if (saved.beforeFrame) saved.beforeFrame(engine, input);
            bot.play(input);
        };
        th::RunOptions options;
        options.scene = 2;
        Recorded r = runWindow(options, {}, static_cast<int>(state.range(0)));
        hooks = saved;
        report(state, r);
        state.counters["over_20ms"] = static_cast<double>(
            std::count_if(r.intervals.begin(), r.intervals.end(), [](double v) { return v > 20.0; }));
    }
}
BENCHMARK(BM_WindowAutoplay)
    ->ArgName("frames")
    ->Arg(2400)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The open-waters level with `count` pirates afloat, measured over `frames`
// frames after they are under way; with `sink`, that many of them sink at
// the first measured frame.
void BM_WindowPirates(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int sink = static_cast<int>(state.range(1));
    const int frames = sink > 0 ? 360 : 600;
    constexpr int kOpenWaters = 7;
    for (auto _ : state) {
        th::RunHooks& hooks = th::runHooks();
        const th::RunHooks saved = hooks;
        int frame = 0;
        const int spawnAt = 30, measureFrom = spawnAt + 180;
        std::vector<double> intervals;
        auto last = Clock::now();
        double cpu0 = 0, main0 = 0, cpu1 = 0, main1 = 0;
        bool spawned = false;
        hooks.afterFrame = [&](th::Engine& engine) {
            const auto now = Clock::now();
            const th::MediaSystem* media = th::MediaSystem::current();
            const auto shown = media ? media->presentedAt() : now;
            ++frame;
            if (frame == spawnAt) {
                if (auto* menu = th::findObjectOfType<MenuInGame>()) menu->ResumeGame();
                if (auto* spawner = th::findObjectOfType<NPCWaveSpawner>()) spawner->setEnabled(false);
                Treasure* treasure = th::findObjectOfType<Treasure>();
                if (treasure) treasure->reached = true;
                const char* kinds[] = {"templates/pirates/pawn.json", "templates/pirates/master1.json",
                                       "templates/pirates/master2.json"};
                std::mt19937 rng(7);
                std::uniform_real_distribution<float> x(-2.5f, 2.5f), y(0.0f, 6.0f);
                for (int i = 0; i < count; ++i) {
                    const th::Template* t = th::Template::load(kinds[i % 3]);
                    th::GameObject* o = t ? th::instantiate(t, {x(rng), y(rng), 0}, {}) : nullptr;
                    if (!o) continue;
                    if (auto* b = o->getComponent<NPCBugger>()) {
                        if (treasure) b->target = treasure->gameObject();
                        b->setLevel(static_cast<float>(1 + i % 9));
                        b->hitpoints = 1e9f;
                    }
                }
                spawned = true;
            }
            if (frame == measureFrom) {
                if (sink > 0) {
                    int n = 0;
                    for (NPCBugger* b : th::findObjectsOfType<NPCBugger>()) {
                        if (n++ < sink) b->hitpoints = 0;
                    }
                }
                cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
                main0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            } else if (frame > measureFrom) {
                intervals.push_back(ms(shown - last));
            }
            last = shown;
            if (frame == measureFrom + frames) {
                cpu1 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
                main1 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
                state.counters["pirates"] = static_cast<double>(th::findObjectsOfType<NPCBugger>().size());
                if (media) {
                    // The frame's covered area over the screen's: what the driver fills per pixel.
                    const th::DrawList& list = media->lastFrame();
                    double area = 0;
                    for (std::size_t i = 0; i + 2 < list.vertices.size(); i += 3) {
                        const th::Vec2 a = list.vertices[i].position, b = list.vertices[i + 1].position,
                                       c = list.vertices[i + 2].position;
                        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
                    }
                    state.counters["commands"] = static_cast<double>(list.commands.size());
                    state.counters["overdraw"] = area / (static_cast<double>(list.width) * list.height);
                }
                engine.requestQuit();
            }
        };
        th::RunOptions options;
        options.scene = kOpenWaters;
        const std::filesystem::path save = std::filesystem::temp_directory_path() / "tarnhold-bench-pirates";
        std::filesystem::remove_all(save);
        std::filesystem::create_directories(save);
        options.saveDir = save.string();
        th::runGame(options);
        hooks = saved;
        th::Resources::reset();
        std::filesystem::remove_all(save);
        if (!spawned || intervals.empty()) {
            state.SkipWithError("the level did not run");
            return;
        }
        double total = 0;
        for (double v : intervals) total += v;
        const double n = static_cast<double>(intervals.size());
        state.SetIterationTime(total / 1000);
        state.counters["fps_mean"] = 1000.0 * n / total;
        state.counters["interval_p50_ms"] = percentile(intervals, 0.5);
        state.counters["interval_p99_ms"] = percentile(intervals, 0.99);
        state.counters["interval_max_ms"] = percentile(intervals, 1.0);
        state.counters["over_33ms"] =
            static_cast<double>(std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 33.0; }));
        state.counters["cpu_ms_per_frame"] = (cpu1 - cpu0) / n;
        state.counters["main_cpu_ms_per_frame"] = (main1 - main0) / n;
        state.counters["other_cpu_ms_per_frame"] = ((cpu1 - cpu0) - (main1 - main0)) / n;
    }
}
BENCHMARK(BM_WindowPirates)
    ->ArgNames({"pirates", "sink"})
    ->Args({10, 0})
    ->Args({300, 0})
    ->Args({300, 100})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
