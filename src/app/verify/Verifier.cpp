/*
 * Decides whether a posted game is real by playing its input record again and comparing the end
 * numbers. Control runs from verifyNext, which claims a job, through verifyField, which unpacks
 * the record, to verifyText, which checks header and frame lines, runs the game headless and
 * builds the Verdict. The run is watched through the shared run hooks: verifyText installs its
 * own, which all fill one local Watch, and puts the old ones back afterwards. Those hooks and the
 * single scratch folder are why replays must not overlap.
 */
#include "app/verify/Verifier.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "TarnholdVersion.h"
#include "game/Session.h"
#include "level/NPCWaveSpawner.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"
#include "platform/resources/DataFingerprint.h"
#include "progress/GameApi.h"
#include "service/GameRecord.h"

namespace th::verify {
namespace {

using Clock = std::chrono::steady_clock;

// Leaves the other fields at their defaults, so a refusal counts as final (retry is false) and
// reports 0 frames unless the caller changes it.
Verdict refuse(std::string why) {
    Verdict v;
    v.reason = std::move(why);
    return v;
}

/// Brackets deep in one line, outside strings; stops counting past `limit`.
int nesting(std::string_view line, int limit) {
    // Brackets inside strings do not count, and an escaped quote does not end a string:
    // {"a":[1,"[["]} gives 2. With limit 6 the result is at most 7, which is enough for the
    // caller's test.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : line) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}') --depth;
        if (deepest > limit) break;
    }
    return deepest;
}

/// The data folder a run reads: `dataDir`, or the build's own.
std::filesystem::path dataRoot(const std::string& dataDir) {
    // Only the first folder of the search path is used; the compiled-in folder serves when that
    // path is empty.
    if (!dataDir.empty()) return dataDir;
    const auto& folders = dataSearchPath();
    return folders.empty() ? std::filesystem::path(TARNHOLD_DATA_DIR) : std::filesystem::path(folders[0]);
}

/// What the replay's hooks watch and find.
struct Watch {
    // The hooks write these fields and verifyText reads them after the run. frameBudget stays 0
    // until the started hook sets it, and the finished hook takes 0 as no budget yet.
    int level = 0;
    std::int64_t frames = 0, frameBudget = 0;
    Clock::time_point deadline;
    bool ended = false, overBudget = false, overTime = false;
    service::GamePost result;
};

}  // namespace

Verifier::Verifier(std::filesystem::path scratch, std::string dataDir, ReplayLimits limits)
    : scratch_(std::move(scratch)), dataDir_(std::move(dataDir)), limits_(limits) {
    // Reads the member dataDir_, since the parameter has been moved from. The fingerprint is taken
    // once, so the data folder must not change while this Verifier lives.
    data_ = dataFingerprint(dataRoot(dataDir_));
}

std::string Verifier::version() { return TARNHOLD_VERSION; }

Verdict Verifier::verifyField(const std::string& field, const service::GamePost& posted) {
    // The size is tested before decoding, so an oversized field costs no decoding work.
    if (field.size() > service::kMaxRecordField) return refuse("the record field is too long");
    auto gz = service::decodeBase64(field);
    if (!gz) return refuse("the record is not base64");
    std::string why;
    // The cap applies to the unpacked text, because a short gzip stream can expand to a very large
    // one.
    auto text = service::gunzipText(*gz, service::kMaxRecordText, false, &why);
    if (!text) return refuse(why);
    return verifyText(*text, posted);
}

Verdict Verifier::verifyText(const std::string& text, const service::GamePost& posted) {
    // The wall-time guard covers the checks too: a lease must outlast the whole job.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.wallSeconds));
    const std::string tooLong =
        "the replay took longer than " + std::to_string(static_cast<int>(limits_.wallSeconds)) + " s";

    // --- the record, checked before the replay sees any of it ---
    const std::size_t headerEnd = text.find('\n');
    // Text without any newline stops here; a header line followed by nothing gets past this and is
    // refused after the frame loop, where frames is still 0.
    if (headerEnd == std::string::npos) return refuse("the record has no frames after its header");
    std::string why;
    auto header = service::readRecordHeader(std::string_view(text).substr(0, headerEnd), &why);
    if (!header) return refuse(why);
    // Version and data must both match exactly: the same inputs lead to the same game only on the
    // same rules and the same data.
    if (header->version != version())
        return refuse("the record is of version " + header->version + ", this verifier's is " + version());
    if (header->data != data_) return refuse("the record's game data " + header->data + " is not this verifier's");
    if (!service::isKnownLevel(header->scene))
        return refuse("scene " + std::to_string(header->scene) + " is not a level");
    // Ties the record to the posted level, so a record of one level cannot vouch for a game on
    // another.
    if (header->scene != posted.level)
        return refuse("the record is of scene " + std::to_string(header->scene) + ", the game of level " +
                      std::to_string(posted.level));
    std::vector<std::string> settings;
    for (const auto& [key, value] : Settings::defaults()) {
        // Every setting at its default, whatever the machine's own file says,
        // apart from the screen the game was played on; no game is posted.
        std::string v = key == "service.baseUrl" ? "" : value;
        // A width or height of 0 in the header keeps the default. Other values go through
        // Settings::check below, so a size it rejects refuses the record before the engine starts.
        if (key == "window.width" && header->width) v = std::to_string(header->width);
        if (key == "window.height" && header->height) v = std::to_string(header->height);
        if (std::string problem = Settings::check(key, v); !problem.empty()) return refuse("the record's " + problem);
        settings.push_back(key + "=" + v);
    }

    std::int64_t frames = 0;
    // A final newline adds no frame, as it leaves at equal to the text's size. A blank line
    // between frames does count as one and is refused, since it is not a JSON object.
    for (std::size_t at = headerEnd + 1; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        ++frames;
        const std::string where = "frame " + std::to_string(frames);
        if (frames > limits_.maxFrames)
            return refuse("the record holds more than " + std::to_string(limits_.maxFrames) + " frames");
        // The clock is read once every 4096 frames, to keep its cost out of the per-line work.
        if (frames % 4096 == 0 && Clock::now() > deadline) return refuse(tooLong);
        if (line.size() > limits_.maxFrameLine) return refuse(where + " is too long");
        // Length and nesting are bounded before the parser builds any values from the line.
        if (nesting(line, limits_.maxNesting) > limits_.maxNesting) return refuse(where + " is nested too deeply");
        // With exceptions turned off, bad JSON comes back as a discarded value, which the next
        // test turns into a refusal.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return refuse(where + " is not a JSON object");
        const auto dt = j.find("dt");
        if (dt == j.end() || !dt->is_number()) return refuse(where + " has no time");
        const double seconds = dt->get<double>();
        // Both ends are allowed: with the default limit 0 and 3600 pass, while -0.1 and 3600.5 are
        // refused.
        if (!std::isfinite(seconds) || seconds < 0 || seconds > limits_.maxFrameSeconds)
            return refuse(where + "'s time is not from 0 to " +
                          std::to_string(static_cast<long long>(limits_.maxFrameSeconds)) + " s");
        const auto input = j.find("input");
        if (input != j.end() && !input->is_object()) return refuse(where + "'s input is not an object");
    }

    if (frames == 0) return refuse("the record has no frames after its header");

    // --- the replay: the same run as --replay, in a fresh save folder ---
    std::error_code ec;
    const std::filesystem::path saves = scratch_ / "save";
    // Progress left by an earlier replay could change how this one plays, so the save folder
    // starts empty.
    std::filesystem::remove_all(saves, ec);
    std::filesystem::create_directories(saves, ec);
    const std::filesystem::path file = scratch_ / "record.jsonl";
    {
        // The inner block closes the stream, which flushes the text to disk before runGame opens
        // the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            Verdict v = refuse("cannot write the record to " + file.string());
            // A failed write says nothing about the record, so verifyNext must leave the job
            // unfinished.
            v.retry = true;
            return v;
        }
    }
    RunOptions run;
    run.headless = true;
    run.replayFile = file.string();
    run.saveDir = saves.string();
    // The same folder setting the fingerprint was taken from, so the data compared with the header
    // is the data replayed.
    run.dataDir = dataDir_;
    run.settings = settings;

    Watch watch;
    watch.level = posted.level;
    watch.deadline = deadline;
    // The game's own hooks stay (a level's replay takes its safe area and
    // tutorial progress from the header through them); the verifier's watch
    // runs after each.
    RunHooks saved = runHooks();
    // saved is a copy while hooks refers to the shared object, so the assignments below take
    // effect for the run and can be undone from saved.
    RunHooks& hooks = runHooks();
    hooks.started = [&](Engine& engine, const RunOptions& options) {
        if (saved.started) saved.started(engine, options);
        // The level's own limits: its waves (or, for an endless level, the
        // waves posted), each its delay and the longest a wave can take,
        // and the time a record may spend paused, at the display's fastest.
        double waves = static_cast<double>(posted.wave) + 1, delay = 10;
        if (auto* spawner = findObjectOfType<NPCWaveSpawner>()) {
            waves = std::max(waves, static_cast<double>(spawner->maxWaves));
            delay = std::max(0.0, static_cast<double>(spawner->waveDelay));
        }
        // With the default limits, posted wave 9, a spawner with maxWaves 5 and waveDelay 10:
        // waves is 10, so 10 * (10 + 180) + 1800 = 3700 seconds, and at 240 frames per second the
        // budget is 888000 frames.
        const double seconds = waves * (delay + limits_.secondsPerWave) + limits_.pauseSeconds;
        watch.frameBudget = static_cast<std::int64_t>(seconds * limits_.framesPerSecond);
    };
    hooks.afterFrame = [&](Engine& engine) {
        if (saved.afterFrame) saved.afterFrame(engine);
        // Counted before the scene and mode tests, so frames spent outside the level use up the
        // budget too.
        ++watch.frames;
        const game::Session* session = game::currentSession();
        // An end state counts only in the posted level's own scene.
        if (!session || engine.world().activeSceneBuildIndex() != watch.level) return;
        const GameMode mode = session->gameMode();
        if (mode != GameMode::LevelComplete && mode != GameMode::GameOver) return;
        game::Session* s = game::currentSession();
        const game::PlayerTally* player = s ? s->tally() : nullptr;
        const game::LevelInfo* level = game::currentLevel();
        if (!player) return;
        // The numbers as the game posts them (GameApi::sendFinishedGame).
        service::GamePost& r = watch.result;
        r.level = watch.level;
        r.score = gameApiWholeNumber(player->getScore());
        r.wave = player->getWave();
        r.seconds = level ? gameApiWholeNumber(level->playTime()) : 0;
        r.taps = player->getTaps();
        r.hits = player->getHits();
        r.finalScore = gameApiWholeNumber(player->getFinalScore());
        r.bonus = gameApiWholeNumber(player->getFinalScore() - player->getScore());
        // Set last, once the whole result is filled in; without a player tally the hook returns
        // earlier and the game does not count as ended.
        watch.ended = true;
    };
    hooks.finished = [&](Engine& engine) {
        // If the earlier hook ends the run, neither limit flag is set; a game that has not ended
        // by then is reported as a record that ends too early.
        if (saved.finished && saved.finished(engine)) return true;
        if (watch.frameBudget > 0 && watch.frames > watch.frameBudget) watch.overBudget = true;
        if (Clock::now() > watch.deadline) watch.overTime = true;
        return watch.ended || watch.overBudget || watch.overTime;
    };
    const int code = runGame(run);
    // The lambdas hold references to locals of this function, so they must be gone from the shared
    // hooks before it returns.
    runHooks() = saved;
    std::filesystem::remove(file, ec);

    Verdict v;
    v.frames = watch.frames;
    v.replayed = watch.result;
    // The limits come first: a game that reached its end but went over the frame budget or the
    // deadline is still refused. A non-zero exit code matters only when the game did not end.
    if (watch.overBudget)
        v.reason = "the record runs past the " + std::to_string(watch.frameBudget) + " frames its level can last";
    else if (watch.overTime) v.reason = tooLong;
    else if (!watch.ended)
        v.reason = code != 0 ? "the replay failed (see the log)" : "the record ends before the game does";
    if (!v.reason.empty()) return v;
    // The level is not in this table because the header check and the afterFrame scene test have
    // already settled it.
    const service::GamePost& r = watch.result;
    struct Number {
        const char* name;
        std::int64_t replayed, posted;
    } numbers[] = {{"final score", r.finalScore, posted.finalScore},
                   {"score", r.score, posted.score},
                   {"wave", r.wave, posted.wave},
                   {"taps", r.taps, posted.taps},
                   {"hits", r.hits, posted.hits},
                   {"seconds", r.seconds, posted.seconds}};
    // Every difference is listed, not just the first: score 120 posted against 100 replayed adds
    // "score 120 posted, 100 replayed".
    for (const Number& n : numbers) {
        if (n.replayed == n.posted) continue;
        v.reason += std::string(v.reason.empty() ? "" : ", ") + n.name + " " + std::to_string(n.posted) + " posted, " +
                    std::to_string(n.replayed) + " replayed";
    }
    if (!v.reason.empty()) v.reason = "the record does not reproduce the game: " + v.reason;
    v.verified = v.reason.empty();
    return v;
}

// Takes at most one job per call. line may be null, and stays untouched when the queue is empty.
JobOutcome verifyNext(service::Storage& storage, Verifier& verifier, const QueueOptions& options, std::string* line,
                      const std::function<void(const service::VerifyJob&)>& claimed) {
    service::VerifyJob job;
    switch (storage.claimJob(Verifier::version(), verifier.data(), options.minPriority, options.leaseMillis, &job)) {
        case service::ClaimResult::Claimed: break;
        case service::ClaimResult::Empty: return JobOutcome::Empty;
        case service::ClaimResult::Failed:
            if (line) *line = "cannot reach the database";
            return JobOutcome::Failed;
    }
    // Also runs for a job that is then refused for its attempts without a replay.
    if (claimed) claimed(job);
    const std::string game = "game " + std::to_string(job.gameId) + " (level " + std::to_string(job.game.level) +
                             ", final score " + std::to_string(job.game.finalScore) + ")";
    Verdict v;
    // The count includes the present claim: with maxAttempts 3 the fourth claim is refused, and
    // the reason says 3 earlier starts.
    if (job.attempts > options.maxAttempts) {
        // Verifiers before this one stopped on it (killed, or out of time
        // and memory): it is not replayed again.
        v.reason = "its replay was started " + std::to_string(job.attempts - 1) + " times and never finished";
    } else {
        v = verifier.verifyField(job.record, job.game);
    }
    if (v.retry) {
        // This verifier's own failure, not the record's: the lease runs
        // out and another verifier (or this one) tries again.
        if (line) *line = game + ": not verified here: " + v.reason + "; the job stays queued";
        return JobOutcome::Failed;
    }
    // When this fails the verdict is dropped and the outcome is Lost, whatever the replay found.
    if (!storage.finishJob(job, v.verified, v.reason)) {
        if (line) *line = game + ": the claim was lost before it finished (its lease ended); the job stays queued";
        return JobOutcome::Lost;
    }
    if (line) {
        *line = game + (v.verified ? " verified (" + std::to_string(v.frames) + " frames)" : " refused: " + v.reason);
    }
    return v.verified ? JobOutcome::Verified : JobOutcome::Refused;
}

}  // namespace th::verify
