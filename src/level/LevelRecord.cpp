#include "level/LevelRecord.h"

#include <array>
#include <chrono>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "game/GameRecord.h"
#include "game/RunState.h"
#include "game/SingleInstance.h"
#include "level/CheatHandler.h"
#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "level/Tutorial.h"
#include "pirates/NPCBase.h"
#include "platform/core/Clock.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/draw/Screen.h"
#include "progress/SaveData.h"

namespace {

struct ReplayedState {
    std::optional<RecordedTutorial> tutorial;
};

// Whether a later level's seed comes from the game's own sequence (a run
// that must repeat: given a seed, recorded or replayed, and runs without
// the run loop, such as tests) or is fresh (a player's unseeded run).
struct SeedSource {
    bool repeatable = true;
};

std::uint64_t freshSeed() {
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 1;
    try {
        std::random_device entropy;
        seed ^= (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    } catch (const std::exception&) {
        // No entropy source: the clocks remain.
    }
    // The mix keeps the game's sequence out of it; 0 would name the fixed default seed.
    seed ^= th::Random::next();
    return seed ? seed : 1;
}

template <class T>
T* firstOfNewScene() {
    for (const auto& o : th::world().objects()) {
        if (!o || o->scene() == th::World::kDontDestroyScene) continue;
        if (T* c = o->getComponent<T>()) return c;
    }
    return nullptr;
}

// The tutorial's progress as the level will read it at its start.
RecordedTutorial tutorialAtStart(const Tutorial* tutorial) {
    if (const auto& replayed = recordedTutorial()) return *replayed;
    const SaveData::CorvaneTutorial saved = SaveData::SaveLoadCorvaneTutorial::Load();
    if (saved.loaded) return {saved.corvaneTutorialEnabled, saved.corvaneTutorialMessageAt};
    return tutorial ? RecordedTutorial{tutorial->isEnabled, tutorial->atMessage} : RecordedTutorial{};
}

// What a level must not inherit from the scenes before it. (The game
// manager is only asked for when one survives: a search now would take the
// new scene's copy before it wakes.)
void startLevelAfresh() {
    for (PlayerController* p : th::findObjectsOfType<PlayerController>(true)) {
        if (p->gameObject()->scene() == th::World::kDontDestroyScene) th::destroyImmediate(p->gameObject());
    }
    if (GameManager* gm = game::SingleInstance<GameManager>::kept()) {
        gm->player = nullptr;
        if (CheatHandler* cheats = gm->cheater.get()) cheats->runningCheatString.clear();
    }
    NPCBase::npcCount() = -1;
}

class LevelRecordSystem : public th::EngineSystem {
public:
    explicit LevelRecordSystem(const th::EngineConfig& config) : runSeed_(config.seed) {}

    void sceneLoaded() override {
        const bool firstScene = !sceneSeen_;
        sceneSeen_ = true;
        // The pause guard reads the scene's clock, which starts again.
        if (GameManager* gm = game::SingleInstance<GameManager>::kept()) gm->pauseTime = 0;
        game::GameRecord& record = game::levelRecord();
        if (!firstOfNewScene<LevelSettings>()) {
            record.clear();
            return;
        }
        const std::uint64_t seed = firstScene                                ? runSeed_
                                   : game::runState<SeedSource>().repeatable ? th::Random::next()
                                                                             : freshSeed();
        th::Random::seed(seed);
        startLevelAfresh();
        const th::SafeInsets insets = th::Screen::safeInsets();
        game::RecordStart start{.seed = seed,
                                .scene = th::world().activeSceneBuildIndex(),
                                .screenWidth = th::Screen::width(),
                                .screenHeight = th::Screen::height(),
                                .safeInsets = {insets.left, insets.top, insets.right, insets.bottom}};
        const RecordedTutorial tutorial = tutorialAtStart(firstOfNewScene<Tutorial>());
        start.tutorialEnabled = tutorial.enabled;
        start.tutorialAt = tutorial.atMessage;
        record.begin(start);
        if (th::Time::captureFrameRate() > 0) record.drop("frames are captured at a fixed rate");
    }

private:
    std::uint64_t runSeed_;
    bool sceneSeen_ = false;
};

[[maybe_unused]] const bool kSystem =
    th::registerEngineSystem(10, [](const th::EngineConfig& c) -> std::unique_ptr<th::EngineSystem> {
        return std::make_unique<LevelRecordSystem>(c);
    });

void recordFrame(const th::InputFrame& input, double dt) {
    game::GameRecord& record = game::levelRecord();
    if (!record.recording()) return;
    // Taps are screen pixels, and the HUD keeps to the safe area: the record
    // holds one screen size and one safe area.
    const game::RecordStart& start = record.start();
    const th::SafeInsets insets = th::Screen::safeInsets();
    if (th::Screen::width() != start.screenWidth || th::Screen::height() != start.screenHeight) {
        record.drop("the screen changed size");
    } else if (std::array<float, 4>{insets.left, insets.top, insets.right, insets.bottom} != start.safeInsets) {
        record.drop("the safe area changed");
    } else if (th::Time::captureFrameRate() > 0) {
        record.drop("frames are captured at a fixed rate");
    } else {
        record.addFrame(input, dt);
    }
}

// The safe area a replay's header names, before the first frame lays out
// the HUD; nothing for a header without a good one.
void applyReplayedInsets(const nlohmann::json& header) {
    const auto i = header.find("insets");
    if (i == header.end() || !i->is_array() || i->size() != 4) return;
    std::array<float, 4> v{};
    for (std::size_t k = 0; k < 4; ++k) {
        const nlohmann::json& e = (*i)[k];
        if (!e.is_number() || !(e.get<double>() >= 0 && e.get<double>() <= 4096)) return;
        v[k] = e.get<float>();
    }
    th::Screen::setSafeInsets({v[0], v[1], v[2], v[3]});
    game::GameRecord& record = game::levelRecord();
    if (record.recording() && record.frames() == 0) {
        game::RecordStart start = record.start();
        const th::SafeInsets now = th::Screen::safeInsets();
        start.safeInsets = {now.left, now.top, now.right, now.bottom};
        record.begin(start);
    }
}

// A replay's header may name the tutorial's progress at the level's start
// and the safe area it was played in.
void readReplayedHeader(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return;
    const nlohmann::json header = nlohmann::json::parse(line, nullptr, false);
    if (!header.is_object()) return;
    applyReplayedInsets(header);
    if (!header.contains("tutorial")) return;
    const nlohmann::json& t = header["tutorial"];
    if (!t.is_object() || !t.value("on", nlohmann::json()).is_boolean() ||
        !t.value("at", nlohmann::json()).is_number_integer())
        return;
    const auto at = t["at"].get<std::int64_t>();
    if (at < 0 || at > 1000) return;
    const RecordedTutorial tutorial{t["on"].get<bool>(), static_cast<int>(at)};
    recordedTutorial() = tutorial;
    // The replay's own record began with the scene, before this was known.
    game::GameRecord& record = game::levelRecord();
    if (record.recording() && record.frames() == 0) {
        game::RecordStart start = record.start();
        start.tutorialEnabled = tutorial.enabled;
        start.tutorialAt = tutorial.atMessage;
        record.begin(start);
    }
}

[[maybe_unused]] const bool kHooks = [] {
    th::RunHooks& hooks = th::runHooks();
    auto frameInput = hooks.frameInput;
    hooks.frameInput = [frameInput](th::Engine& engine, const th::InputFrame& input, double dt) {
        if (frameInput) frameInput(engine, input, dt);
        recordFrame(input, dt);
    };
    auto started = hooks.started;
    hooks.started = [started](th::Engine& engine, const th::RunOptions& options) {
        if (started) started(engine, options);
        game::runState<SeedSource>().repeatable =
            options.seed != 0 || !options.recordFile.empty() || !options.replayFile.empty();
        if (!options.replayFile.empty()) readReplayedHeader(options.replayFile);
    };
    return true;
}();

}  // namespace

std::optional<RecordedTutorial>& recordedTutorial() { return game::runState<ReplayedState>().tutorial; }

void levelRecordCheated() { game::levelRecord().drop("a cheat was used"); }
