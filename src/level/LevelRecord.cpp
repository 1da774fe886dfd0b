#include "level/LevelRecord.h"

#include <fstream>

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
        const std::uint64_t seed = firstScene ? runSeed_ : th::Random::next();
        th::Random::seed(seed);
        startLevelAfresh();
        game::RecordStart start{.seed = seed,
                                .scene = th::world().activeSceneBuildIndex(),
                                .screenWidth = th::Screen::width(),
                                .screenHeight = th::Screen::height()};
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
    // Taps are screen pixels: the record holds one screen size.
    if (th::Screen::width() != record.start().screenWidth || th::Screen::height() != record.start().screenHeight) {
        record.drop("the screen changed size");
    } else if (th::Time::captureFrameRate() > 0) {
        record.drop("frames are captured at a fixed rate");
    } else {
        record.addFrame(input, dt);
    }
}

// A replay's header may name the tutorial's progress at the level's start.
void readReplayedTutorial(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return;
    const nlohmann::json header = nlohmann::json::parse(line, nullptr, false);
    if (!header.is_object() || !header.contains("tutorial")) return;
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
        if (!options.replayFile.empty()) readReplayedTutorial(options.replayFile);
    };
    return true;
}();

}  // namespace

std::optional<RecordedTutorial>& recordedTutorial() { return game::runState<ReplayedState>().tutorial; }

void levelRecordCheated() { game::levelRecord().drop("a cheat was used"); }
