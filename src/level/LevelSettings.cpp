/*
 * Makes the loaded level's settings reachable through one handle kept in the run state, counts its
 * play time, and hands the settings to the session code through a finder.
 */
#include "level/LevelSettings.h"

#include "game/RunState.h"
#include "platform/core/Clock.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

TH_COMPONENT(LevelSettings) {
    type.field("levelType", &LevelSettings::levelType)
        .field("levelNum", &LevelSettings::levelNum)
        .field("maxLevelTime", &LevelSettings::maxLevelTime)
        .field("levelTime", &LevelSettings::levelTime)
        .field("NPCMaxLevel", &LevelSettings::NPCMaxLevel)
        .field("treasureLevels", &LevelSettings::treasureLevels);
}

namespace {
struct CurrentLevel {
    th::Ref<LevelSettings> settings;
};
}  // namespace

th::Ref<LevelSettings>& LevelSettings::instance() { return game::runState<CurrentLevel>().settings; }

TH_COMPONENT(DontDestroy) {}

namespace {
// Initialising this constant is what registers the finder. `running` is checked first, so the run
// state is not asked for while no engine runs.
[[maybe_unused]] const bool kLevelFinder = game::setLevelFinder(
    []() -> game::LevelInfo* { return game::running() ? LevelSettings::instance().get() : nullptr; });
}  // namespace

void LevelSettings::awake() { instance() = this; }

void LevelSettings::update() { levelTime += th::Time::frameStep(); }

void DontDestroy::awake() { th::dontDestroyOnLoad(gameObject()); }
