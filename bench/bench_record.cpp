// The size of a level's input record (game/GameRecord.h) as it is posted:
// level 1 played to its end and ten minutes of open waters (its treasure
// taken and its twelve waves made a thousand, so that neither a pirate nor
// the last wave ends it first), by the autoplay bot at 60 frames a
// second, with a constant real delta (--fixed-dt runs) and with a display's
// (1/60 s give or take up to a millisecond, in the run loop's steps).
// Counters: the compressed bytes, the base64 text posted, the record text
// and the frames; the time is what recording and compressing cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "BenchQuiet.h"
#include "devtools/Autoplay.h"
#include "game/GameRecord.h"
#include "level/NPCWaveSpawner.h"
#include "level/Treasure.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include "platform/core/Settings.h"
#include "platform/input/Input.h"
#include "progress/GameApi.h"

namespace {

constexpr int kLevel1 = 2;  // build indices
constexpr int kOpenWaters = 7;
constexpr double kFrame = 1.0 / 60;
constexpr double kMaxGameSeconds = 600;

void BM_LevelRecordSize(benchmark::State& state) {
    bench::Quiet quiet("record");
    // Nothing answers here: the posted game stays in the outbox, where its record is read.
    th::Settings::set("service.baseUrl", "http://127.0.0.1:9");
    const int scene = static_cast<int>(state.range(0));
    const bool display = state.range(1) != 0;
    double compressed = 0, text = 0, frames = 0, seconds = 0;
    for (auto _ : state) {
        th::EngineConfig cfg;
        cfg.headless = true;
        cfg.seed = 3;
        auto engine = std::make_unique<th::Engine>(cfg);
        if (!engine->world().loadBuildList() || !engine->world().loadSceneNow(scene)) {
            state.SkipWithError("the level did not load");
            return;
        }
        // Open waters ends with the first pirate that gets through: the
        // treasure is taken beforehand, so the game runs its ten minutes.
        AutoplayBot bot(AutoplaySkill::of(1.0f), 5);
        // A display's frames, 1/60 s give or take up to a millisecond, reach
        // the game in the run loop's whole steps of real time.
        std::mt19937_64 jitter(9);
        std::uniform_int_distribution<std::int64_t> frameNs(16'666'667 - 1'000'000, 16'666'667 + 1'000'000);
        constexpr std::int64_t kStepNs = 1'000'000'000 / th::kRealDeltaStepsPerSecond;
        std::int64_t owedNs = 0;
        game::GameRecord& record = game::levelRecord();
        double played = 0;
        while (played < kMaxGameSeconds && !bot.levelOver() && record.recording()) {
            th::InputFrame in;
            bot.play(in);
            double dt = kFrame;
            if (display) {
                owedNs += frameNs(jitter);
                dt = static_cast<double>(owedNs / kStepNs) / static_cast<double>(th::kRealDeltaStepsPerSecond);
                owedNs %= kStepNs;
            }
            record.addFrame(in, dt);
            engine->runFrame(in, dt);
            if (scene == kOpenWaters) {
                if (Treasure* treasure = th::findObjectOfType<Treasure>()) treasure->reached = true;
                if (auto* spawner = th::findObjectOfType<NPCWaveSpawner>()) spawner->maxWaves = 1000;
            }
            played += dt;
        }
        // A game that ended was posted with its record (and the level's
        // record given up); ten minutes of open waters are cut here.
        std::string gz = record.compressed();
        frames = static_cast<double>(record.frames());
        record.finish();
        if (record.complete()) {
            gz = record.compressed();
        } else if (GameApi* api = GameApi::instance(); api && !api->outbox().empty()) {
            for (const auto& [name, value] : api->outbox().games().back().fields) {
                if (name == GameOutbox::recordField) game::base64Decode(value, gz);
            }
        }
        std::string recordText;
        if (gz.empty() || !game::gunzip(gz, recordText, 256u << 20)) {
            state.SkipWithError("the record was dropped");
            return;
        }
        compressed = static_cast<double>(gz.size());
        text = static_cast<double>(recordText.size());
        frames = static_cast<double>(std::count(recordText.begin(), recordText.end(), '\n') - 1);
        seconds = played;
    }
    state.counters["gzip_bytes"] = compressed;
    state.counters["base64_bytes"] = (compressed + 2) / 3 * 4;
    state.counters["text_bytes"] = text;
    state.counters["frames"] = frames;
    state.counters["game_s"] = seconds;
    state.SetLabel(std::string(scene == kLevel1 ? "level 1" : "open waters") +
                   (display ? ", display deltas" : ", fixed delta"));
}
BENCHMARK(BM_LevelRecordSize)
    ->Args({kLevel1, 0})
    ->Args({kLevel1, 1})
    ->Args({kOpenWaters, 0})
    ->Args({kOpenWaters, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
