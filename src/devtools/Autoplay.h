// The autoplay bot: plays a level like a player, through the real input
// path. Every frame it may add a tap (a touch that begins on one frame and
// ends on the next) to the frame's input: on the intro screen's start
// button, on the pirate nearest the treasure, now and then on a crate worth
// breaking, on a tutorial message's close button. How well it plays is set
// by one skill number from 0 to 1, which gives its reaction time, how far
// its taps miss and how much it cares for crates. A run with the bot ends by itself once the level has ended and
// its end screen has settled (see AutoplayBot::levelOver).
//
//   tarnhold --headless --autoplay=0.5 --scene 2 --fixed-dt 0.016
//
// Options: --autoplay[=SKILL], --autoplay-restart (after each end screen,
// press Restart and play again instead of ending the run; for soak runs),
// --autoplay-towers=PLAN (what it builds on the defence map, see TowerPlan),
// --capture-every N DIR (a screen capture every N frames).
//
// Sections: skill, the bot, target choice.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

class AnimatedPanel;
class NPCBugger;
class ItemCrate;
namespace th {
class Button;
class GameObject;
}  // namespace th

/// How a bot of a given skill plays. Times are seconds of real time,
/// distances world units.
struct AutoplaySkill {
    float skill = 0.5f;          // 0 (clumsy) to 1 (sharp)
    float reactionTime = 0.4f;   // from seeing a pirate (or having tapped) to the next tap
    float aimError = 0.3f;       // standard deviation of a tap's miss on each axis
    float lag = 0.15f;           // age of the position the bot aims at (it does not lead moving boats)
    float crateInterest = 0.5f;  // chance to go for a cannon or explosive crate when no pirate is close
    float dangerRadius = 2.5f;   // a pirate this close to the treasure always comes first

    /// The play of a skill from 0 to 1 (clamped).
    static AutoplaySkill of(float skill);
    /// Reads "--autoplay" values: "" gives the default 0.5; otherwise a
    /// number from 0 to 1. nullopt for anything else.
    static std::optional<float> parse(const std::string& value);
};

/// What the bot sees of a pirate or crate when it picks what to tap.
struct AutoplaySeen {
    th::Vec3 position;   // where it is aimed at (world)
    float distance = 0;  // to the treasure
    bool crate = false;  // a crate worth breaking (cannon or explosive), not a pirate
    int index = 0;       // caller's number for it
};

/// The one to tap among `seen`: a pirate within the danger radius when
/// there is one (the nearest to the treasure), else with `wantCrate` a
/// crate, else the pirate nearest the treasure. nullopt when nothing fits.
std::optional<AutoplaySeen> chooseAutoplayTarget(const std::vector<AutoplaySeen>& seen, float dangerRadius,
                                                 bool wantCrate);

/// The towers the bot builds on the defence map: one letter per tower
/// site in scene order, 'L' long range (build choice 0), 'R' rapid fire
/// (choice 1), '-' none. Sites past the end of the plan stay empty.
struct TowerPlan {
    std::string sites = "LLRR--";  // long range by the treasure, rapid fire in mid-water

    /// The build choice for site `index`, or -1 for none.
    int choiceFor(std::size_t index) const;
    /// Reads "--autoplay-towers" values: letters L, R and - only, at least
    /// one. nullopt for anything else.
    static std::optional<TowerPlan> parse(const std::string& value);
};

class AutoplayBot {
public:
    explicit AutoplayBot(AutoplaySkill skill, std::uint64_t seed = 1);

    /// After each settled end screen, press Restart instead of finishing.
    bool restartAfterEnd = false;
    /// What to build on the defence map.
    TowerPlan towers;

    /// Adds this frame's tap, if any, to `input` (called before the frame runs).
    void play(th::InputFrame& input);
    /// The level has ended and its end screen has settled.
    bool levelOver() const { return levelOver_; }
    /// Levels ended so far (with restartAfterEnd, one per game played).
    int gamesEnded() const { return gamesEnded_; }
    const AutoplaySkill& skill() const { return skill_; }

private:
    struct Track {
        th::Ref<NPCBugger> ref;
        float firstSeen = 0;                             // real time
        std::deque<std::pair<float, th::Vec3>> history;  // (real time, position), oldest first
    };
    void playLevel(th::InputFrame& input, float now);
    void pressStart(th::InputFrame& input, float now);
    void onEndScreen(th::InputFrame& input, float now);
    /// Closes a tutorial message with its close button once the message's
    /// panel has settled in view and the reaction time has passed.
    void answerTutorial(th::InputFrame& input, float now);
    /// On the defence map, while its sites are open: taps the next free
    /// site of the plan, then the build menu's button for the planned tower.
    void buildTowers(th::InputFrame& input, float now);
    void track(float now);
    bool cannonReady() const;
    th::Vec3 seenAt(const Track& t, float now) const;
    /// Presses the screen at a pixel position (released on the next frame).
    void tapScreen(th::InputFrame& input, th::Vec2 screen);
    /// Taps the centre of the first active button named `name` under the
    /// canvas of the present screen; false when there is none to tap.
    bool tapButton(th::InputFrame& input, const char* name);
    /// Taps the centre of the first active button under `panel` that
    /// `wanted` accepts; false when there is none to tap.
    bool tapButtonIn(th::InputFrame& input, const AnimatedPanel* panel,
                     const std::function<bool(const th::Button&)>& wanted);

    AutoplaySkill skill_;
    std::mt19937_64 rng_;
    std::map<std::uint64_t, Track> tracks_;
    std::optional<th::Vec2> held_;  // a touch is down at this point (released next frame)
    float nextTap_ = 0;             // real time of the earliest next tap
    float screenSince_ = -1;        // real time the present non-playing screen was first seen
    GameMode lastMode_ = GameMode::Neutral;
    int sceneHandle_ = 0;
    bool levelOver_ = false;
    bool endCounted_ = false;
    int gamesEnded_ = 0;
};
