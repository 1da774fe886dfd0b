// The settings of the level scene that is loaded: its kind, number and time
// budget, the pirates' level cap, and the level's play time so far.
#pragma once

#include "game/GameTypes.h"
#include "game/Session.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/draw/Sprite.h"

#include <vector>

class LevelSettings : public th::Component, public game::LevelInfo {
public:
    LevelType levelType = LevelType::Corvane;  // kind of level
    int levelNum = 0;        // level number from 0 (0..4 numbered, 5 open waters); indexes score tables
    float maxLevelTime = 0;  // time budget of a Corvane level, seconds (completion bonus)
    float levelTime = 0;     // play time of this level so far, scaled seconds
    int NPCMaxLevel = 9;     // cap used when pirates roll their level
    std::vector<const th::Sprite*> treasureLevels;  // treasure pictures by score grade (level-complete screen)
    float topScore = 0;  // score that fills the treasure; 0: the level's top score of the high scores

    /// The level settings of the current level; empty outside level scenes
    /// (state of the running engine).
    static th::Ref<LevelSettings>& instance();

    /// The score that fills the treasure, in play and on the tally alike:
    /// `topScore` when set, else the high scores' top score of `levelNum`,
    /// else 0 (no score fills it).
    float fullTreasureScore() const;

    /// Registers this one as the current level's settings.
    void awake() override;
    LevelType kind() const override { return levelType; }
    int pirateLevelCap() const override { return NPCMaxLevel; }
    float playTime() const override { return levelTime; }

    /// Adds the scaled frame step to `levelTime`, so it only grows while playing.
    void update() override;
};

/// Keeps its scene object alive across scene loads.
class DontDestroy : public th::Component {
public:
    void awake() override;
};
