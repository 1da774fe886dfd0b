/*
 * Keeps one JSON-lines log file for the process and fills it by polling the game once per GUI
 * pass. EventWatcherSystem calls the watcher's observe(), which hands each part of the game's
 * state to its own step; a step compares that state with the copy kept from its last look, writes
 * a line for a difference and then stores the new state. Those lines go through EventLog::write,
 * which works on the shared LogFile and does nothing until open() has succeeded. The command line
 * decides whether that happens: the option registered at the end supplies the path, and the start
 * hook opens it before the engine's run is watched.
 */
#include "devtools/EventLog.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "level/GameManager.h"
#include "level/ItemCrate.h"
#include "level/LevelSettings.h"
#include "level/MusicPlayer.h"
#include "level/NPCWaveSpawner.h"
#include "level/PlayerController.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Clock.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/draw/Camera.h"

namespace {

// State shared by the static EventLog functions. A failed write closes the stream but leaves path,
// lines and failed as they are, so callers can still ask about the log after it has ended; the
// next open() resets them.
struct LogFile {
    std::ofstream out;
    std::string path;
    std::int64_t lines = 0;
    bool failed = false;
};

// The file state is built on the first call, so it exists whichever static initialiser or engine
// callback asks for it first.
LogFile& logFile() {
    static LogFile f;
    return f;
}

// Milli-units are plenty for reading a log and keep its lines short.
double rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

// Packs an object id into one map key, the index in the upper 32 bits and the generation in the
// lower: index 2 with generation 3 gives 8589934595. Two ids that share an index but differ in
// generation therefore stay separate entries.
std::uint64_t key(const th::Object& o) {
    th::ObjectId id = o.id();
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// Looks up an enum value's name and falls back to its number when the table has no entry: with
// three names, value 5 becomes "5". A negative value turns into a huge index in the cast, so it
// takes the fallback too.
template <class E>
std::string nameOf(E value) {
    auto i = static_cast<std::size_t>(value);
    const auto& names = th::EnumNames<E>::names;
    return i < names.size() ? std::string(names[i]) : std::to_string(static_cast<int>(value));
}

}  // namespace

// --- the log file -------------------------------------------------------------------

bool EventLog::open(const std::string& path) {
    // An earlier log is closed first, because opening a stream that already has a file fails. The
    // counters start again even when the new file can't be opened, so linesWritten() then gives 0
    // and failed() gives false; only the return value tells of that failure.
    LogFile& f = logFile();
    if (f.out.is_open()) f.out.close();
    f.out.clear();
    f.out.open(path, std::ios::trunc);
    f.path = path;
    f.lines = 0;
    f.failed = false;
    if (!f.out) {
        th::logError("events: cannot write " + path);
        return false;
    }
    return true;
}

void EventLog::close() {
    LogFile& f = logFile();
    if (f.out.is_open()) f.out.close();
}

bool EventLog::failed() { return logFile().failed; }

bool EventLog::isOpen() { return logFile().out.is_open(); }

std::int64_t EventLog::linesWritten() { return logFile().lines; }

void EventLog::write(std::string_view event, const nlohmann::ordered_json& fields) {
    LogFile& f = logFile();
    if (!f.out.is_open()) return;
    // ordered_json keeps insertion order, which puts frame, time and event ahead of the caller's
    // fields. The dump below uses no indentation and escapes line breaks inside strings, so an
    // event stays on one line, and its replace handler substitutes invalid UTF-8 instead of
    // throwing.
    nlohmann::ordered_json line;
    // Without a current engine the clock isn't asked, and both frame and time are written as 0.
    line["frame"] = th::Engine::current() ? th::Time::frameNumber() : 0;
    line["time"] = th::Engine::current() ? rounded(th::Time::levelTime()) : 0.0;
    line["event"] = std::string(event);
    if (fields.is_object()) {
        // A field called "frame", "time" or "event" replaces the value set above and keeps that
        // key's place in the line.
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    // One line each, flushed, so a run that is cut short keeps what it logged.
    f.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    f.out.flush();
    if (!f.out) {
        // A log with lines missing would mislead whoever reads it: the run
        // stops and fails instead.
        const int error = errno;
        // errno is copied before this call because closing may change it. Once the stream is
        // closed, isOpen() is false, so later writes return at once and the watcher stops looking.
        f.out.close();
        f.failed = true;
        th::logError("events: cannot write " + f.path +
                     (error ? std::string(": ") + std::strerror(error) : std::string()) + "; the log stops at line " +
                     std::to_string(f.lines) + " and the run ends as failed");
        if (th::Engine* e = th::Engine::current()) e->failRun(1);
        return;
    }
    // Counted only after a successful flush, so the number in the failure message is that of the
    // last line written without error.
    ++f.lines;
}

// --- the watcher ----------------------------------------------------------------------

void GameEventWatcher::reset() {
    modeSeen_ = false;
    sceneHandle_ = 0;
    wave_ = -1;
    taps_ = 0;
    gun_ = Gun::Default;
    upgradeStart_ = 0;
    music_ = -1;
    pirates_.clear();
    crates_.clear();
}

// The scene check has to come before the steps, since they compare against the values it resets.
// modeSeen_ and mode_ survive a scene change, which lets the next mode line still name the mode it
// came from.
void GameEventWatcher::observe() {
    if (!EventLog::isOpen()) return;
    const int handle = th::world().activeScene().handle;
    if (handle != sceneHandle_) {
        // A new scene: its spawner counts waves from -1 again and the
        // player's tally has been reset by the scene change.
        sceneHandle_ = handle;
        wave_ = -1;
        // Forgetting the track makes the new scene's music produce a line even when its number
        // equals the old one.
        music_ = -1;
        PlayerController* p = levelPlayer();
        // Starting from the present tally keeps presses counted before this point from being
        // written as new shots.
        taps_ = p ? p->totalTaps : 0;
    }
    observeMode();
    observeWaves();
    observePirates();
    observeShots();
    observeCrates();
    observeGun();
    observeMusic();
}

void GameEventWatcher::observeMode() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    // The first sighting passes even if the mode equals mode_'s initial value, and its line has no
    // "from".
    if (modeSeen_ && gm->mode == mode_) return;
    nlohmann::ordered_json f{{"mode", nameOf(gm->mode)}};
    if (modeSeen_) f["from"] = nameOf(mode_);
    f["scene"] = th::world().activeSceneBuildIndex();
    EventLog::write("mode", f);
    modeSeen_ = true;
    mode_ = gm->mode;
    // This point is reached only when the mode has just been seen to change, so staying in an end
    // mode for many frames doesn't repeat game_end.
    if (mode_ != GameMode::LevelComplete && mode_ != GameMode::GameOver) return;

    PlayerController* p = levelPlayer();
    if (!p) return;
    NPCWaveSpawner* spawner = th::findObjectOfType<NPCWaveSpawner>();
    // Coins are paid only when the last wave was beaten (the spawner's end).
    const bool paid = mode_ == GameMode::LevelComplete && spawner && spawner->ended;
    const LevelSettings* settings = LevelSettings::instance().get();
    EventLog::write("game_end", {{"result", mode_ == GameMode::LevelComplete ? "complete" : "over"},
                                 {"score", rounded(p->score)},
                                 {"bonus", rounded(p->bonus)},
                                 {"final_score", rounded(p->final_score)},
                                 {"coins", paid ? NPCWaveSpawner::coinsForScore(p->final_score) : 0},
                                 {"wave", p->getWave()},
                                 {"taps", p->totalTaps},
                                 {"hits", p->totalHits},
                                 {"level", settings ? settings->levelNum : -1},
                                 {"scene", th::world().activeSceneBuildIndex()}});
}

void GameEventWatcher::observeWaves() {
    NPCWaveSpawner* spawner = th::findObjectOfType<NPCWaveSpawner>();
    // A return to -1 is stored but not written, so a spawner that starts over at wave 0 is
    // reported again.
    if (!spawner || spawner->currentWave == wave_) return;
    wave_ = spawner->currentWave;
    if (wave_ < 0) return;
    EventLog::write("wave_start", {{"wave", wave_},
                                   {"pirates", static_cast<int>(spawner->spawnPerWave)},
                                   {"masters", static_cast<int>(spawner->maxMastersPerWave)}});
}

void GameEventWatcher::observePirates() {
    for (NPCBugger* b : th::findObjectsOfType<NPCBugger>()) {
        // try_emplace adds an entry only for an unknown key, so added marks a pirate's first
        // sighting. Numbers come from the counter that crates use too, so an id names one object
        // across both kinds.
        auto [it, added] = pirates_.try_emplace(key(*b));
        Pirate& p = it->second;
        const th::Vec3 pos = b->transform().position();
        if (added) {
            p.ref = b;
            p.id = nextId_++;
            p.hitpoints = b->hitpoints;
            EventLog::write("spawn", {{"id", p.id},
                                      {"template", b->gameObject()->name},
                                      {"level", b->level},
                                      {"hitpoints", rounded(b->hitpoints)},
                                      {"x", rounded(pos.x)},
                                      {"y", rounded(pos.y)}});
            continue;
        }
        // Requiring hitpoints above 0 at the last look stops further damage to a sunk pirate from
        // being logged. Damage counts only down to 0: a fall from 3 to -1 is written as damage 3
        // with hitpoints -1.
        if (b->hitpoints < p.hitpoints && p.hitpoints > 0) {
            nlohmann::ordered_json hit{{"id", p.id},
                                       {"damage", rounded(p.hitpoints - std::max(b->hitpoints, 0.0f))},
                                       {"hitpoints", rounded(b->hitpoints)},
                                       {"x", rounded(pos.x)},
                                       {"y", rounded(pos.y)}};
            // Where the hit's score pop-up starts on the screen (0..1 from the
            // lower left), to tell hits seen from hits under the HUD or off view.
            if (th::Camera* camera = th::Camera::main()) {
                const th::Vec3 v = camera->worldToViewportPoint({pos.x, pos.y + 0.25f, 0});
                hit["vx"] = rounded(v.x);
                hit["vy"] = rounded(v.y);
            }
            EventLog::write("hit", hit);
            // Sitting inside the hit branch, this is written once, right after the hit that
            // brought the hitpoints to 0 or below.
            if (b->hitpoints <= 0)
                EventLog::write("sink", {{"id", p.id}, {"x", rounded(pos.x)}, {"y", rounded(pos.y)}});
        }
        // Stored on every look, so a rise in hitpoints writes nothing but becomes the base for the
        // next hit.
        p.hitpoints = b->hitpoints;
    }
    // Entries go once their ref tests false, which keeps the map from growing through a long run.
    std::erase_if(pirates_, [](const auto& e) { return !e.second.ref; });
}

void GameEventWatcher::observeShots() {
    PlayerController* p = levelPlayer();
    if (!p) return;
    const int fresh = p->totalTaps - taps_;
    taps_ = p->totalTaps;
    // Accepted presses are queued in the frame they happen and searched on
    // later fixed steps, so this frame's shots are the newest in the queue.
    const auto& queue = p->user_touches;
    const int n = static_cast<int>(queue.size());
    // Takes the last fresh entries: with taps going from 7 to 9 and five touches queued, indices 3
    // and 4 are written. The max with 0 covers a queue shorter than the count, and a tally that
    // went down gives a start beyond n, so nothing is written.
    for (int i = std::max(0, n - fresh); i < n; ++i) {
        const TouchHelper& t = queue[static_cast<std::size_t>(i)];
        EventLog::write("shot",
                        {{"side", nameOf(t.location)}, {"x", rounded(t.position.x)}, {"y", rounded(t.position.y)}});
    }
}

void GameEventWatcher::observeCrates() {
    for (ItemCrate* c : th::findObjectsOfType<ItemCrate>()) {
        auto [it, added] = crates_.try_emplace(key(*c));
        Crate& k = it->second;
        if (added) {
            k.ref = c;
            k.id = nextId_++;
            k.hitpoints = c->hitpoints;
        }
        const std::string type = nameOf(c->crateType);
        // The number is given at first sight, but the drop line waits while the type is still
        // Random, so the log names the type the crate ended up with.
        if (!k.dropWritten && c->crateType != CrateType::Random) {
            const th::Vec3 pos = c->transform().position();
            EventLog::write("crate_drop", {{"id", k.id}, {"type", type}, {"x", rounded(pos.x)}, {"y", rounded(pos.y)}});
            k.dropWritten = true;
        }
        if (k.hitpoints > 0 && c->hitpoints <= 0) EventLog::write("crate_hit", {{"id", k.id}, {"type", type}});
        k.hitpoints = c->hitpoints;
        // k still holds the last look here, so a break is written once, and k.fading tells whether
        // the crate was fading before this frame. Updating k any earlier would lose both answers.
        if (c->killed && !k.killed) {
            EventLog::write("crate_break",
                            {{"id", k.id}, {"type", type}, {"points", 5 * static_cast<int>(c->crateType)}});
            // The break gives a cannon crate's upgrade only when it was not
            // already fading; an explosive crate always blows up.
            if (c->crateType == CrateType::Explosive) {
                EventLog::write("crate_reward", {{"id", k.id}, {"type", type}, {"reward", "explosion"}});
            } else if (c->crateType == CrateType::Cannon && !k.fading) {
                EventLog::write("crate_reward", {{"id", k.id}, {"type", type}, {"reward", "upgrade"}});
            }
        }
        k.killed = c->killed;
        k.fading = c->fadeStartTime != 0;
    }
    std::erase_if(crates_, [](const auto& e) { return !e.second.ref; });
}

void GameEventWatcher::observeGun() {
    PlayerController* p = levelPlayer();
    if (!p) return;
    // The start time is compared as well as the gun, so picking up the same gun again while it is
    // active still counts as an upgrade.
    if (p->gunType != Gun::Default && (p->gunType != gun_ || p->gunUpgradeStartTime != upgradeStart_)) {
        EventLog::write("upgrade", {{"gun", nameOf(p->gunType)}});
    } else if (p->gunType == Gun::Default && gun_ != Gun::Default) {
        EventLog::write("downgrade", {{"gun", nameOf(p->gunType)}});
    }
    gun_ = p->gunType;
    upgradeStart_ = p->gunUpgradeStartTime;
}

void GameEventWatcher::observeMusic() {
    const MusicPlayer* music = th::findObjectOfType<MusicPlayer>();
    if (!music || music->currentIntensity == music_) return;
    music_ = music->currentIntensity;
    EventLog::write("music", {{"track", music_}});
}

// --- wiring ---------------------------------------------------------------------------

namespace {

// Runs the watcher after every GUI pass, before the frame's destroys.
class EventWatcherSystem : public th::EngineSystem {
public:
    void gui() override { watcher_.observe(); }

private:
    GameEventWatcher watcher_;
};

// The constant exists for its initialiser, which registers the factory during static
// initialisation; the two constants below work the same way.
[[maybe_unused]] const bool kSystem =
    th::registerEngineSystem(900, [](const th::EngineConfig&) { return std::make_unique<EventWatcherSystem>(); });

// A log that cannot be written is a bad command line, found before the run starts.
std::string checkWritable(const std::string& path) {
    // Append mode tests the path without emptying a file that is already there, though a missing
    // file is created. The old content goes only when EventLog::open truncates it at the start of
    // the run.
    std::ofstream probe(path, std::ios::app);
    return probe ? "" : "cannot write \"" + path + "\"";
}

[[maybe_unused]] const bool kOption = th::registerOption({.name = "--events",
                                                          .arg = " FILE",
                                                          .help = "write one JSON line per game event to FILE",
                                                          .takesValue = true,
                                                          .check = checkWritable});

[[maybe_unused]] const bool kHook = [] {
    th::RunHooks& hooks = th::runHooks();
    // The hook already in place is copied and called first, so several modules can each add a
    // start action without dropping the others.
    auto previous = hooks.started;
    hooks.started = [previous](th::Engine& engine, const th::RunOptions& options) {
        if (previous) previous(engine, options);
        auto it = options.extra.find("--events");
        // The path passed the check earlier but may fail by now, in which case the run is marked
        // as failed with code 1.
        if (it != options.extra.end() && !EventLog::open(it->second)) engine.failRun(1);
    };
    return true;
}();

}  // namespace
