#include "level/LevelSettings.h"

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

TH_COMPONENT(DontDestroy) {}

namespace {
[[maybe_unused]] const bool kLevelFinder =
    game::setLevelFinder([]() -> game::LevelInfo* { return LevelSettings::instance.get(); });
}  // namespace

void LevelSettings::awake() { instance = this; }

void LevelSettings::update() { levelTime += th::Time::frameStep(); }

void DontDestroy::awake() { th::dontDestroyOnLoad(gameObject()); }
