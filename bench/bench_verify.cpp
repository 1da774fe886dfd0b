// Verification: games verified per second on one core, for a game of level
// 1, level 5, open waters and the defence map, each played by the autoplay
// bot and recorded as the client records it, then replayed by the verifier
// one after another on one thread; each reports the record's size gzipped
// and as posted (base64). PostToVerified measures the time from storing a
// game that would enter the top 100 to its verified board entry, with a
// verifier working through a queue of lower games and posts of unrecorded
// games arriving at BENCH_RATE a second (default 5000) beside it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchQuiet.h"
#include "app/verify/Verifier.h"
#include "platform/core/CommandLine.h"
#include "platform/resources/DataFingerprint.h"
#include "service/GameRecord.h"
#include "service/Storage.h"

namespace {

namespace fs = std::filesystem;
using th::service::GamePost;

struct Recorded {
    std::string text;  // the record, header with version and data
    GamePost posted;   // what the game ended with
    std::int64_t frames = 0;
    bool verified = false;
    std::string reason;
};

/// One game of `scene` by the bot, recorded from its first frame.
Recorded play(int scene, std::uint64_t seed, const char* skill) {
    bench::Quiet quiet("verify-" + std::to_string(scene));
    th::RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.seed = seed;
    o.fixedDt = 1.0 / 60;
    o.frames = 60 * 60 * 60;  // an hour of play at most
    o.saveDir = (quiet.dir / "save").string();
    o.recordFile = (quiet.dir / "record.jsonl").string();
    o.settings = {"service.baseUrl="};
    o.extra["--autoplay"] = skill;
    th::runGame(o);
    std::ifstream in(o.recordFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Recorded r;
    const std::string raw = text.str();
    const std::size_t end = raw.find('\n');
    if (end == std::string::npos) return r;
    auto header = nlohmann::json::parse(raw.substr(0, end));
    header["version"] = th::verify::Verifier::version();
    header["data"] = th::dataFingerprint(TARNHOLD_DATA_DIR);
    r.text = header.dump() + raw.substr(end);
    // The game's own numbers, as the first replay finds them.
    th::verify::Verifier v(quiet.dir);
    GamePost claim;
    claim.level = scene;
    const auto first = v.verifyText(r.text, claim);
    r.posted = first.replayed;
    r.posted.level = scene;
    const auto again = v.verifyText(r.text, r.posted);
    r.verified = again.verified;
    r.reason = again.reason;
    r.frames = again.frames;
    return r;
}

const Recorded& recorded(int scene) {
    static std::map<int, Recorded> games;
    auto it = games.find(scene);
    if (it == games.end()) {
        const char* skill = scene == 7 ? "0.5" : "0.7";
        it = games.emplace(scene, play(scene, 5, skill)).first;
    }
    return it->second;
}

void Verify(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    const Recorded& game = recorded(scene);
    if (!game.verified) {
        state.SkipWithError(("the recorded game does not verify: " + game.reason).c_str());
        return;
    }
    const std::string field = th::service::encodeBase64(th::service::gzipText(game.text));
    bench::Quiet quiet("verify-run-" + std::to_string(scene));
    th::verify::Verifier verifier(quiet.dir);
    for (auto _ : state) {
        const auto v = verifier.verifyField(field, game.posted);
        if (!v.verified) state.SkipWithError(v.reason.c_str());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["games/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(game.frames);
    state.counters["game_s"] = static_cast<double>(game.frames) / 60.0;
    state.counters["record_KB"] = static_cast<double>(game.text.size()) / 1024;
    state.counters["gzip_KB"] = static_cast<double>(th::service::gzipText(game.text).size()) / 1024;
    state.counters["posted_KB"] = static_cast<double>(field.size()) / 1024;
    state.counters["final_score"] = static_cast<double>(game.posted.finalScore);
}
BENCHMARK(Verify)->ArgName("scene")->Arg(2)->Arg(6)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string deviceName(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", n);
    return buf;
}

void PostToVerified(benchmark::State& state) {
    const Recorded& game = recorded(2);
    if (!game.verified) return state.SkipWithError("the recorded game does not verify");
    const std::string field = th::service::encodeBase64(th::service::gzipText(game.text));
    bench::Quiet quiet("verify-latency");
    th::service::StorageOptions o;
    o.url = "sqlite:" + (quiet.dir / "service.sqlite3").string();
    std::string error;
    auto storage = th::service::openStorage(o, &error);
    if (!storage) return state.SkipWithError(error.c_str());
    const std::string data = th::dataFingerprint(TARNHOLD_DATA_DIR);
    auto recordedPost = [&](int device, std::int64_t finalScore) {
        GamePost g = game.posted;
        g.deviceUid = deviceName(device);
        g.platform = "Linux";
        g.finalScore = finalScore;
        g.state = th::service::VerifyState::Pending;
        g.record = field;
        g.recordVersion = th::verify::Verifier::version();
        g.recordData = data;
        return g;
    };
    // A full verified top 100 far above the game's score (stored verified
    // directly), then a backlog of lower recorded games the verifier works
    // through when nothing better waits.
    const int backlog = static_cast<int>(state.range(0));
    for (int i = 0; i < 100; ++i) {
        storage->storeGame(recordedPost(1'000'000 + i, 0));
        th::service::VerifyJob job;
        storage->claimJob(th::verify::Verifier::version(), data, 0, 60000, &job);
        job.game.finalScore = 0;  // their place: below any game
        storage->finishJob(job, true, "");
    }
    for (int i = 0; i < backlog; ++i) storage->storeGame(recordedPost(2'000'000 + i, -1));

    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> posted{0};
    const char* rateText = std::getenv("BENCH_RATE");
    const int rate = rateText ? std::atoi(rateText) : 5000;
    // Unrecorded posts at `rate` a second in all, from 8 threads: each post
    // waits for its commit, as a service worker does.
    std::vector<std::thread> load;
    for (int t = 0; t < 8; ++t) {
        load.emplace_back([&, t] {
            const auto step = std::chrono::microseconds(rate > 0 ? 8'000'000 / rate : 0);
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; !stop; ++n) {
                GamePost g = game.posted;
                g.deviceUid = deviceName(3'000'000 + t * 10'000'000 + n);
                g.platform = "Linux";
                if (storage->storeGame(g) == th::service::StoreResult::Stored) ++posted;
                next += step;
                std::this_thread::sleep_until(next);
            }
        });
    }
    std::thread verifier([&] {
        th::verify::Verifier v(quiet.dir / "verifier");
        th::verify::QueueOptions q;
        while (!stop) {
            if (th::verify::verifyNext(*storage, v, q, nullptr) == th::verify::JobOutcome::Empty)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int device = 1;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const GamePost g = recordedPost(device, game.posted.finalScore);
        storage->storeGame(g);
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            auto board = storage->verifiedBoard(2, 100);
            for (const auto& row : board.value_or(std::vector<th::service::BoardRow>{}))
                shown = shown || row.deviceUid == g.deviceUid;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) state.SkipWithError("the game did not reach the board within 60 s");
        ++device;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    stop = true;
    for (auto& t : load) t.join();
    state.counters["posted/s"] = static_cast<double>(posted) / seconds;
    verifier.join();
    state.counters["backlog"] = backlog;
    state.counters["asked/s"] = rate;
}
BENCHMARK(PostToVerified)->Arg(0)->Arg(200)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
