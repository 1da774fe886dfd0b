/*
 * Plays the game by adding touches to each frame's input, and also takes periodic screen captures.
 * A static initialiser registers the command line options and chains onto the engine's run hooks:
 * the start hook creates the bot and the capture settings, the frame hook uses them, and the
 * finish hook ends the run once the bot reports the level over. Each frame the bot first lifts a
 * finger still down, otherwise acts on the game mode: menus and messages get a button press, a
 * level gets a shot or a tower. For a shot, tracked positions become candidates, one is chosen,
 * and a random miss is added before the tap. Two clocks pace it all, one for the next tap in play
 * and one for how long the present screen has been up.
 */
#include "devtools/Autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "level/GameManager.h"
#include "level/ItemCrate.h"
#include "level/LevelSettings.h"
#include "level/MenuInGame.h"
#include "level/PlayerController.h"
#include "level/Treasure.h"
#include "pirates/NPCBugger.h"
#include "pirates/TowerBase.h"
#include "pirates/TowerOptionsMenu.h"
#include "platform/core/Clock.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/draw/ScreenCapture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "level/Tutorial.h"
#include "ui/AnimatedPanel.h"

namespace {

constexpr float kEscapeAfter = 3.0f;  // seconds on a screen without a button before pressing Escape
// How much of a boat's path is kept. It must stay above the largest lag, 0.15 s, or seenAt would
// have no position old enough to aim at.
constexpr float kHistorySeconds = 1.0f;
constexpr float kRestartGuard = 5.0f;  // seconds before a Restart press is tried again

// Packs both parts of the id into one map key, index in the high half: index 3 with generation 2
// gives 3 * 2^32 + 2. Ids that share an index but differ in generation thus get separate tracks.
std::uint64_t key(const th::Object& o) {
    th::ObjectId id = o.id();
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// The upper edges are exclusive: on a screen 800 wide, x = 799.5 is on it and x = 800 is not.
bool onScreen(th::Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(th::Screen::width()) &&
           p.y < static_cast<float>(th::Screen::height());
}

// The bot's random draws, computed here rather than by the standard
// distributions, whose results differ between standard libraries: a seeded
// run then plays the same taps natively and in the browser.
float unitDraw(std::mt19937_64& rng) { return static_cast<float>(rng() >> 40) * 0x1p-24f; }  // [0, 1)

// Spreads the pauses between taps: a reaction time of 0.3 s gives waits from 0.24 s to just under
// 0.36 s.
float jitterDraw(std::mt19937_64& rng) { return 0.8f + 0.4f * unitDraw(rng); }  // [0.8, 1.2)

// Twelve uniform draws less six: mean 0, deviation 1, close to a normal
// distribution, in exact arithmetic (no platform's logarithm or cosine).
float normalDraw(std::mt19937_64& rng, float deviation) {
    // Each uniform draw has variance 1/12, so twelve add up to 1. The result cannot leave six
    // deviations either way: with a deviation of 0.2 a tap misses by at most 1.2 units on an axis.
    double sum = -6.0;
    for (int i = 0; i < 12; ++i) sum += static_cast<double>(rng() >> 40) * 0x1p-24;
    return static_cast<float>(sum) * deviation;
}

th::Vec2 toScreen(th::Vec3 world) {
    const th::Camera* cam = th::Camera::main();
    // Without a camera the point is placed off the screen, so the onScreen checks of the callers
    // reject it and no tap is made.
    if (!cam) return {-1, -1};
    th::Vec3 s = cam->worldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace

// --- skill --------------------------------------------------------------------------------

AutoplaySkill AutoplaySkill::of(float skill) {
    const float s = std::clamp(skill, 0.0f, 1.0f);
    // Every field is set below, so the defaults in the struct do not apply to a bot made here:
    // skill 0.5 gives a reaction time of 0.3 s, an aim error of 0.2, a lag of 0.075 s and a crate
    // interest of 0.5.
    AutoplaySkill k;
    k.skill = s;
    k.reactionTime = 0.5f - 0.4f * s;  // 0.5 s clumsy, 0.3 s mid, 0.1 s sharp
    k.aimError = 0.36f - 0.32f * s;    // a pawn's hull is 0.45 in radius
    k.lag = 0.15f * (1 - s);
    k.crateInterest = 0.2f + 0.6f * s;
    k.dangerRadius = 2.5f;
    return k;
}

std::optional<float> AutoplaySkill::parse(const std::string& value) {
    // The bare option means the default. Without this line strtof would read the empty string as
    // 0, the clumsiest play.
    if (value.empty()) return 0.5f;
    char* end = nullptr;
    float v = std::strtof(value.c_str(), &end);
    // The whole text must be consumed, so "0.5x" is refused. The range test is written as a
    // negated "inside" so that NaN, which strtof accepts and which fails every comparison, is
    // refused too.
    if (!end || *end != '\0' || !(v >= 0 && v <= 1)) return std::nullopt;
    return v;
}

std::optional<AutoplaySeen> chooseAutoplayTarget(const std::vector<AutoplaySeen>& seen, float dangerRadius,
                                                 bool wantCrate) {
    const AutoplaySeen* nearest = nullptr;
    const AutoplaySeen* crate = nullptr;
    // One pass finds the nearest pirate and the nearest crate; on equal distances the earlier
    // entry stays. With a radius of 2.5, a pirate at 4 and a wanted crate at 6, the crate is
    // chosen; with the pirate at 2, the pirate is.
    for (const AutoplaySeen& s : seen) {
        if (s.crate) {
            if (!crate || s.distance < crate->distance) crate = &s;
        } else if (!nearest || s.distance < nearest->distance) {
            nearest = &s;
        }
    }
    // Strictly inside the radius: a pirate at exactly 2.5 does not yet override a wanted crate.
    if (nearest && nearest->distance < dangerRadius) return *nearest;
    if (wantCrate && crate) return *crate;
    if (nearest) return *nearest;
    return std::nullopt;
}

// --- tower plan ---------------------------------------------------------------------------

int TowerPlan::choiceFor(std::size_t index) const {
    // Sites beyond the plan count as not planned, so a short plan is valid on a map with more
    // sites.
    if (index >= sites.size()) return -1;
    switch (sites[index]) {
        case 'L': return 0;
        case 'R': return 1;
        default: return -1;
    }
}

std::optional<TowerPlan> TowerPlan::parse(const std::string& value) {
    // An accepted plan has at least one letter. "L-R" builds long range at site 0, nothing at site
    // 1 and rapid fire at site 2.
    if (value.empty() || value.find_first_not_of("LR-") != std::string::npos) return std::nullopt;
    return TowerPlan{value};
}

// --- the bot --------------------------------------------------------------------------------

AutoplayBot::AutoplayBot(AutoplaySkill skill, std::uint64_t seed) : skill_(skill), rng_(seed) {}

// Adds at most one touch event or key release a frame. The release of a held touch comes before
// everything else and returns at once, so no new tap can begin while the finger is down.
void AutoplayBot::play(th::InputFrame& input) {
    const float now = th::Time::realTime();
    if (held_) {
        // Lift the finger that went down last frame: one tap is one press.
        input.touches.push_back({0, th::TouchPhase::Ended, *held_});
        held_.reset();
        return;
    }
    const int handle = th::world().activeScene().handle;
    // A new scene invalidates what was learned in the old one: the tracks, and the flags that say
    // its end was counted and settled. The game total is kept.
    if (handle != sceneHandle_) {
        sceneHandle_ = handle;
        tracks_.clear();
        levelOver_ = false;
        endCounted_ = false;
        screenSince_ = now;
    }
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    // A change of mode puts a new screen up, so the reaction time starts over.
    if (gm->mode != lastMode_) {
        lastMode_ = gm->mode;
        screenSince_ = now;
    }
    switch (gm->mode) {
        case GameMode::Playing: playLevel(input, now); break;
        case GameMode::Paused: pressStart(input, now); break;
        case GameMode::LevelComplete:
        case GameMode::GameOver: onEndScreen(input, now); break;
        case GameMode::Tutorial: answerTutorial(input, now); break;
        case GameMode::Neutral: break;
    }
}

void AutoplayBot::answerTutorial(th::InputFrame& input, float now) {
    const Tutorial* shown = nullptr;
    for (const Tutorial* t : th::findObjectsOfType<Tutorial>()) {
        // If several messages report that they are showing, the last one found is answered.
        if (t->isShowingMessage()) shown = t;
    }
    const AnimatedPanel* panel = shown ? shown->panel.get() : nullptr;
    if (!panel || !panel->isReady() || !panel->isInView()) {
        screenSince_ = now;  // the message is still sliding in: a player reads it once it has settled
        return;
    }
    if (now - screenSince_ < skill_.reactionTime) return;
    // The close button is known by the method its click calls, not by its object name.
    const bool tapped = tapButtonIn(input, panel, [](const th::Button& b) {
        return std::any_of(b.onClick.calls.begin(), b.onClick.calls.end(),
                           [](const th::UiCall& c) { return c.method == "CloseTutorial"; });
    });
    // The clock restarts only after a tap. If no button could be tapped, the next frame tries
    // again without a new wait.
    if (tapped) screenSince_ = now;
}

void AutoplayBot::pressStart(th::InputFrame& input, float now) {
    const MenuInGame* menu = th::findObjectOfType<MenuInGame>();
    const AnimatedPanel* panel = menu ? menu->screenPanel(GameMode::Paused) : nullptr;
    // Only a panel that exists is waited for. With none, the code goes on, tapButton finds
    // nothing, and the Escape fallback below takes over.
    if (panel && (!panel->isReady() || !panel->isInView())) {
        screenSince_ = now;  // the screen is still coming in: wait for it to settle
        return;
    }
    if (now - screenSince_ < skill_.reactionTime) return;
    // The same paused mode covers the screen before play and a later pause; introDone tells which
    // button to look for.
    if (tapButton(input, menu && menu->introDone ? "Resume" : "Start")) {
        screenSince_ = now;
        return;
    }
    if (now - screenSince_ > kEscapeAfter) {
        // A level without the in-game screens: Escape starts it as well.
        input.releaseKey(th::Key::Escape);
        screenSince_ = now;
    }
}

void AutoplayBot::onEndScreen(th::InputFrame& input, float now) {
    const MenuInGame* menu = th::findObjectOfType<MenuInGame>();
    if (menu && !menu->endScreenSettled()) {
        screenSince_ = now;  // wait for the screen to come in and its tally to finish
        return;
    }
    // Without the in-game screens the end counts as settled after a moment.
    if (!menu && now - screenSince_ <= kEscapeAfter) return;
    // This runs on every frame of the end screen, so the flag keeps one end from being counted
    // many times. It is cleared when the scene handle changes.
    if (!endCounted_) {
        endCounted_ = true;
        ++gamesEnded_;
    }
    // Setting levelOver_ is what ends the run, through the finish hook. With restarts on it stays
    // false, and the bot goes on to the next game.
    if (!restartAfterEnd) {
        levelOver_ = true;
        return;
    }
    if (now - screenSince_ < skill_.reactionTime) return;
    // When no Restart button can be tapped, the present scene is started again directly.
    if (!tapButton(input, "Restart")) {
        GameManager* gm = GameManager::instance();
        if (gm) gm->NewGame(th::world().activeSceneBuildIndex());
    }
    // Sets the clock ahead, so the elapsed time is negative at first. With a reaction time of 0.3
    // s and the screen unchanged, the next try comes after 5.3 s; without the menu it takes over 8
    // s, as the wait above applies too. A mode or scene change resets this.
    screenSince_ = now + kRestartGuard;
}

// Records where each living pirate on the screen is now. One that leaves the screen gets no new
// entries but keeps its track, and with it the time it was first seen.
void AutoplayBot::track(float now) {
    for (NPCBugger* b : th::findObjectsOfType<NPCBugger>()) {
        if (b->hitpoints <= 0) continue;
        const th::Vec3 pos = b->transform().position();
        if (!onScreen(toScreen(pos))) continue;
        // try_emplace leaves an existing track alone, so firstSeen keeps the time of the first
        // sighting. The last entry of a history is never trimmed away.
        auto [it, added] = tracks_.try_emplace(key(*b));
        Track& t = it->second;
        if (added) {
            t.ref = b;
            t.firstSeen = now;
        }
        t.history.emplace_back(now, pos);
        while (t.history.size() > 1 && now - t.history.front().first > kHistorySeconds) t.history.pop_front();
    }
    // Drops tracks whose pirate is gone or has no hitpoints left, so that playLevel does not aim
    // at them.
    std::erase_if(tracks_, [](const auto& e) {
        const NPCBugger* b = e.second.ref.get();
        return !b || b->hitpoints <= 0;
    });
}

th::Vec3 AutoplayBot::seenAt(const Track& t, float now) const {
    // The newest position that is at least `lag` old: the bot aims where
    // the boat was when it looked, not where it is going.
    th::Vec3 p = t.history.front().second;
    // Walks from oldest to newest and stops at the first entry that is too fresh. With a lag of
    // 0.075 s and entries aged 0.096, 0.080 and 0.064 s, the one aged 0.080 is used. If all are
    // too fresh, the oldest serves. The history must not be empty, which playLevel checks first.
    for (const auto& [time, pos] : t.history) {
        if (now - time < skill_.lag) break;
        p = pos;
    }
    return p;
}

bool AutoplayBot::cannonReady() const {
    // One ready side is enough. Without a player nothing is ready, and playLevel does not shoot.
    const PlayerController* p = levelPlayer();
    // What the HUD's gauges show: a cannon is ready when its gauge is full.
    return p && (p->getLeftGunFireReloadPerc() == 0 || p->getRightGunFireReloadPerc() == 0);
}

void AutoplayBot::buildTowers(th::InputFrame& input, float now) {
    // Choosing a site and pressing its button are two separate taps, paced by nextTap_. Which step
    // is due is read from the menu each time, so the bot keeps no build state of its own.
    if (now < nextTap_) return;
    const TowerOptionsMenu* menu = th::findObjectOfType<TowerOptionsMenu>();
    if (!menu) return;
    // The position in this list is the index into the plan, both here and in the loop over the
    // sites below.
    std::vector<TowerBase*> sites = th::findObjectsOfType<TowerBase>();
    const th::Canvas* canvas = menu->towerOptionsCanvas.get();
    const TowerBase* chosen = menu->selectedTowerBase.get();
    if (chosen && canvas && canvas->enabled()) {
        // The menu is up for a site: press the button of the planned tower.
        const auto at = std::find(sites.begin(), sites.end(), chosen);
        const int choice = towers.choiceFor(static_cast<std::size_t>(at - sites.begin()));
        for (th::Button* b : canvas->gameObject()->getComponentsInChildren<th::Button>()) {
            // For a site planned empty the wanted button is the one that hides the menu; otherwise
            // it is the one that erects a tower with the planned number. The argument's type is
            // checked before it is read, since it need not be an integer.
            const bool builds = std::any_of(b->onClick.calls.begin(), b->onClick.calls.end(), [&](const th::UiCall& c) {
                return c.method == (choice < 0 ? "hide" : "erectTower") &&
                       (choice < 0 || (c.arg.is_number_integer() && c.arg.get<int>() == choice));
            });
            const th::RectLayout* rect = b->getComponent<th::RectLayout>();
            if (!builds || !b->interactable || !rect || !onScreen(rect->screenRect().centre())) continue;
            tapScreen(input, rect->screenRect().centre());
            nextTap_ = now + skill_.reactionTime * jitterDraw(rng_);
            return;
        }
        // The menu is up but the button cannot be pressed yet. Returning here keeps the bot from
        // tapping another site meanwhile; it looks again on the next frame.
        return;
    }
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const TowerBase* site = sites[i];
        const th::GameObject* icon = site->buildIcon.get();
        // Skips sites that are not planned, already built on, or whose build icon is not showing.
        // The first one left is tapped, so sites are taken in plan order.
        if (towers.choiceFor(i) < 0 || site->erectedTower || !icon || !icon->activeInHierarchy()) continue;
        const th::Vec2 screen = toScreen(site->transform().position());
        if (!onScreen(screen)) continue;
        tapScreen(input, screen);
        nextTap_ = now + skill_.reactionTime * jitterDraw(rng_);
        return;
    }
}

void AutoplayBot::playLevel(th::InputFrame& input, float now) {
    const LevelSettings* settings = LevelSettings::instance().get();
    if (settings && settings->levelType == LevelType::Tarnhold) {
        // Towers do the shooting there; a tap on the sea fires nothing.
        buildTowers(input, now);
        return;
    }
    // Must come before the early return below: positions are recorded even while the bot waits or
    // reloads, or the histories would have gaps and seenAt would aim at older places.
    track(now);
    if (now < nextTap_ || !cannonReady()) return;

    const Treasure* treasure = th::findObjectOfType<Treasure>();
    // Without a treasure, distances are measured from the world's origin.
    const th::Vec3 goal = treasure ? treasure->transform().position() : th::Vec3{0, 0, 0};
    std::vector<AutoplaySeen> seen;
    for (const auto& [k, t] : tracks_) {
        // A pirate becomes a candidate only once the reaction time has passed since it was first
        // seen.
        if (now - t.firstSeen < skill_.reactionTime || t.history.empty()) continue;
        const th::Vec3 p = seenAt(t, now);
        seen.push_back({p, th::distance(p, goal), false, 0});
    }
    for (const ItemCrate* c : th::findObjectsOfType<ItemCrate>()) {
        // Leaves out crates that are already broken or have begun to fade.
        if (c->hitpoints <= 0 || c->fadeStartTime != 0) continue;
        if (c->crateType != CrateType::Cannon && c->crateType != CrateType::Explosive) continue;
        const th::Vec3 p = c->transform().position();
        if (onScreen(toScreen(p))) seen.push_back({p, th::distance(p, goal), true, 0});
    }
    // Drawn anew on every frame that gets this far. When nothing is chosen nextTap_ stays put, so
    // with only crates in view a bot that passes one up may well go for it a few frames later.
    const bool wantCrate = unitDraw(rng_) < skill_.crateInterest;
    auto target = chooseAutoplayTarget(seen, skill_.dangerRadius, wantCrate);
    if (!target) return;

    // Drawn in its own statement before the miss on y. Changing the order or number of draws
    // changes how a given seed plays.
    const float missX = normalDraw(rng_, skill_.aimError);
    const th::Vec3 aim{target->position.x + missX, target->position.y + normalDraw(rng_, skill_.aimError), 0};
    const th::Vec2 screen = toScreen(aim);
    // A miss that lands off the screen is dropped without a pause, and the next frame chooses and
    // draws again.
    if (!onScreen(screen)) return;
    tapScreen(input, screen);
    nextTap_ = now + skill_.reactionTime * jitterDraw(rng_);
}

// Only puts the finger down. The held point makes the next play() call send the matching end with
// the same touch id, 0.
void AutoplayBot::tapScreen(th::InputFrame& input, th::Vec2 screen) {
    input.touches.push_back({0, th::TouchPhase::Began, screen});
    held_ = screen;
}

bool AutoplayBot::tapButton(th::InputFrame& input, const char* name) {
    const MenuInGame* menu = th::findObjectOfType<MenuInGame>();
    const GameManager* gm = GameManager::instance();
    // Looks only at the panel of the present mode, so a button of the same name on another screen
    // is not pressed. A missing menu or manager gives a null panel, for which tapButtonIn returns
    // false.
    const AnimatedPanel* panel = menu && gm ? menu->screenPanel(gm->mode) : nullptr;
    return tapButtonIn(input, panel, [name](const th::Button& b) { return b.gameObject()->name == name; });
}

bool AutoplayBot::tapButtonIn(th::InputFrame& input, const AnimatedPanel* panel,
                              const std::function<bool(const th::Button&)>& wanted) {
    if (!panel) return false;
    for (th::Button* b : panel->gameObject()->getComponentsInChildren<th::Button>()) {
        if (!b->interactable || !wanted(*b)) continue;
        const th::RectLayout* rect = b->getComponent<th::RectLayout>();
        if (!rect) continue;
        const th::Vec2 centre = rect->screenRect().centre();
        // A button whose centre is off the screen does not end the search; a later match may still
        // be tapped.
        if (!onScreen(centre)) continue;
        tapScreen(input, centre);
        return true;
    }
    return false;
}

// --- command line and run hooks ------------------------------------------------------------------

namespace {

struct Capture {
    // Zero means no captures; the frame hook tests for it.
    std::int64_t every = 0;
    std::filesystem::path dir;
};

// Holds the run's bot, shared by the three hooks, and stays null without --autoplay. As a static
// inside a function it is built on first use, whatever the order of static initialisers.
std::unique_ptr<AutoplayBot>& runBot() {
    static std::unique_ptr<AutoplayBot> bot;
    return bot;
}

Capture& runCapture() {
    static Capture c;
    return c;
}

std::optional<Capture> parseCapture(const std::string& value) {
    // "N DIR": the directory is everything after the first space.
    auto space = value.find(' ');
    if (space == std::string::npos) return std::nullopt;
    char* end = nullptr;
    long long n = std::strtoll(value.c_str(), &end, 10);
    // The number must end exactly at the first space, so "60x shots" is refused, and the folder
    // must not be empty. "60 my shots" gives 60 and "my shots".
    if (end != value.c_str() + space || n < 1 || space + 1 >= value.size()) return std::nullopt;
    return Capture{n, value.substr(space + 1)};
}

// The initialiser of this constant does the registering as a side effect, during static
// initialisation; the value itself carries nothing.
[[maybe_unused]] const bool kOptions = [] {
    th::registerOption({.name = "--autoplay",
                        .arg = "[=SKILL]",
                        .help = "a bot plays (SKILL 0 to 1, default 0.5); the run ends with the level's end screen",
                        .optionalValue = true,
                        .check = [](const std::string& v) -> std::string {
                            // An empty string means the value is accepted. The test is on the
                            // optional and not on the number, so skill 0 passes.
                            return AutoplaySkill::parse(v) ? ""
                                                           : "SKILL must be a number from 0 to 1, not \"" + v + "\"";
                        }});
    th::registerOption({.name = "--autoplay-restart",
                        .arg = "",
                        .help = "with --autoplay: press Restart at every end screen (end the run with --frames)",
                        .needs = "--autoplay"});
    th::registerOption(
        {.name = "--autoplay-towers",
         .arg = "=PLAN",
         .help = "with --autoplay on the defence map: a letter per tower site, L long range, R rapid fire, - none",
         .optionalValue = true,
         .check = [](const std::string& v) -> std::string {
             return TowerPlan::parse(v) ? "" : "PLAN is letters L, R and - (one per site), not \"" + v + "\"";
         },
         .needs = "--autoplay"});
    th::registerOption({.name = "--capture-every",
                        .arg = " N DIR",
                        .help = "a screen capture every N frames into DIR (frame_<number>.png)",
                        .takesValue = true,
                        .values = 2,
                        .check = [](const std::string& v) -> std::string {
                            return parseCapture(v) ? "" : "needs a whole number of frames above 0 and a folder";
                        }});

    th::RunHooks& hooks = th::runHooks();
    // The hook set before is copied and called first by the new one, so several users of the hooks
    // can be chained. The same is done for the other two.
    auto started = hooks.started;
    hooks.started = [started](th::Engine& engine, const th::RunOptions& options) {
        if (started) started(engine, options);
        auto a = options.extra.find("--autoplay");
        if (a != options.extra.end()) {
            // A seed of 0 counts as not given and becomes 1, so such runs also play with a fixed
            // seed.
            runBot() = std::make_unique<AutoplayBot>(AutoplaySkill::of(AutoplaySkill::parse(a->second).value_or(0.5f)),
                                                     options.seed ? options.seed : 1);
            runBot()->restartAfterEnd = options.extra.count("--autoplay-restart") > 0;
            auto plan = options.extra.find("--autoplay-towers");
            // A plan that does not parse falls back to the default, "LLRR--".
            if (plan != options.extra.end()) runBot()->towers = TowerPlan::parse(plan->second).value_or(TowerPlan{});
        }
        auto c = options.extra.find("--capture-every");
        if (c != options.extra.end()) {
            runCapture() = parseCapture(c->second).value_or(Capture{});
            // A folder the captures cannot go into ends the run with one
            // message, instead of a message per capture and a run that
            // seems to have worked.
            std::error_code ec;
            const std::filesystem::path dir = runCapture().dir;
            std::filesystem::create_directories(dir, ec);
            std::string problem = ec ? "cannot make the folder (" + ec.message() + ")" : "";
            if (problem.empty()) {
                // Making the folder also succeeds when it exists but cannot be written to, so a
                // file is opened in it as a test. The process id in its name keeps runs that share
                // the folder apart.
                const std::filesystem::path probe = dir / (".tarnhold-capture-probe." + std::to_string(::getpid()));
                std::FILE* f = std::fopen(probe.c_str(), "wb");
                if (!f) problem = std::string("cannot write into it (") + std::strerror(errno) + ")";
                else std::fclose(f);
                std::filesystem::remove(probe, ec);
            }
            if (!problem.empty()) {
                th::logError("--capture-every: " + dir.string() + ": " + problem + "; the run stops");
                // Clears the interval as well, so the frame hook takes no capture if it still
                // runs.
                runCapture() = Capture{};
                engine.failRun(1);
                return;
            }
            // Fixed as an absolute path now, so a later change of the working directory does not
            // move the captures.
            runCapture().dir = std::filesystem::absolute(dir, ec);
        }
    };
    auto before = hooks.beforeFrame;
    hooks.beforeFrame = [before](th::Engine& engine, th::InputFrame& input) {
        if (before) before(engine, input);
        if (runBot()) runBot()->play(input);
        const Capture& cap = runCapture();
        const std::int64_t next = engine.clock().frameNumber() + 1;  // the frame about to run
        // The interval is tested first, which also avoids a remainder by zero. With an interval of
        // 60 the captures fall on frames 60, 120 and so on.
        if (cap.every > 0 && next % cap.every == 0) {
            char name[40];
            // Padded to six digits so that names sort in frame order: frame 60 gives
            // frame_000060.png. Longer numbers are written in full and still fit the buffer.
            std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(next));
            th::ScreenCapture::captureScreenshot((cap.dir / name).string());
        }
    };
    auto finished = hooks.finished;
    hooks.finished = [finished](th::Engine& engine) {
        // Either side can end the run: the earlier hook, or a bot whose level is over. Without a
        // bot only the earlier hook counts.
        if (finished && finished(engine)) return true;
        return runBot() && runBot()->levelOver();
    };
    return true;
}();

}  // namespace
