/*
 * Makes the current level's settings reachable from anywhere. On waking, the component puts itself
 * in the run state, and its updates then add up play time. Code that knows only game::LevelInfo
 * reaches it through the finder registered during static initialisation.
 */
#include "level/LevelSettings.h"

#include "game/RunState.h"
#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "progress/HighScores.h"

TH_COMPONENT(LevelSettings) {
    type.field("levelType", &LevelSettings::levelType)
        .field("levelNum", &LevelSettings::levelNum)
        .field("maxLevelTime", &LevelSettings::maxLevelTime)
        .field("levelTime", &LevelSettings::levelTime)
        .field("NPCMaxLevel", &LevelSettings::NPCMaxLevel)
        .field("treasureLevels", &LevelSettings::treasureLevels)
        .field("topScore", &LevelSettings::topScore)
        .atLeast(0)
        .unit("points");
}

namespace {
struct CurrentLevel {
    th::Ref<LevelSettings> settings;
};
}  // namespace

th::Ref<LevelSettings>& LevelSettings::instance() { return game::runState<CurrentLevel>().settings; }

TH_COMPONENT(DontDestroy) {}

namespace {
// Tests game::running() first, because the settings live in the running engine's state; otherwise
// the finder gives null.
[[maybe_unused]] const bool kLevelFinder = game::setLevelFinder(
    []() -> game::LevelInfo* { return game::running() ? LevelSettings::instance().get() : nullptr; });
}  // namespace

// On a result of 0, LevelCompleteScreen::treasureGrade picks the lowest picture whatever the
// score.
float LevelSettings::fullTreasureScore() const {
    if (topScore > 0) return topScore;
    // The defence map keeps no high scores: its number lies past their table.
    if (levelNum < 0 || levelNum >= static_cast<int>(HighScores::LevelTop.size())) return 0;
    return static_cast<float>(HighScores::LevelTop[static_cast<std::size_t>(levelNum)]);
}

// The last one to wake wins, replacing any settings registered before.
void LevelSettings::awake() { instance() = this; }

void LevelSettings::update() { levelTime += th::Time::frameStep(); }

void DontDestroy::awake() { th::dontDestroyOnLoad(gameObject()); }
