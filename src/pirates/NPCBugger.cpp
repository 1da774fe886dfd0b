#include "pirates/NPCBugger.h"

#include <algorithm>
#include <cmath>

#include "game/GamePlatform.h"
#include "game/GameTypes.h"
#include "game/Messages.h"
#include "game/Session.h"
#include "pirates/RandomPick.h"
#include "pirates/TarnholdLevel.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/sound/AudioClip.h"

TH_COMPONENT(NPCBugger) {
    type.base<NPCBase>()
        .field("level", &NPCBugger::level)
        .field("npcType", &NPCBugger::npcType)
        .field("moveSpeed", &NPCBugger::moveSpeed)
        .field("waitTime", &NPCBugger::waitTime)
        .field("minWaitDuration", &NPCBugger::minWaitDuration)
        .atLeast(0)
        .unit("s")
        .field("target", &NPCBugger::target)
        .field("currentTarget", &NPCBugger::currentTarget)
        .field("direction", &NPCBugger::direction)
        .field("moveCalculated", &NPCBugger::moveCalculated)
        .field("minMoveDist", &NPCBugger::minMoveDist)
        .atLeast(0)
        .unit("world units")
        .field("moveTime", &NPCBugger::moveTime)
        .field("moveCurTime", &NPCBugger::moveCurTime)
        .field("spawnPos", &NPCBugger::spawnPos)
        .field("moveStart", &NPCBugger::moveStart)
        .field("moveEnd", &NPCBugger::moveEnd)
        .field("hitTime", &NPCBugger::hitTime)
        .field("hitWait", &NPCBugger::hitWait)
        .atLeast(0)
        .unit("s")
        .field("fadeStartTime", &NPCBugger::fadeStartTime)
        .field("fadeTime", &NPCBugger::fadeTime)
        .atLeast(0)
        .unit("s")
        .field("hitClips", &NPCBugger::hitClips)
        .field("dieClips", &NPCBugger::dieClips)
        .field("hitParticles", &NPCBugger::hitParticles)
        .field("dieParticles", &NPCBugger::dieParticles)
        .field("pathAtPoint", &NPCBugger::pathAtPoint)
        .method(msg::MouseClick, &NPCBugger::MouseClick)
        .method("setLevel", &NPCBugger::setLevel);
}

namespace {

constexpr float kCannonDamage = 10;      // hit points a shot takes
constexpr float kFastCannonDamage = 50;  // hit points a shot takes while the fast cannon is on
// Score per hitpoint taken. Scoring the damage rather than the shot makes a
// pirate pay the same whether it is sunk by ten plain shots, two of the fast
// cannon or a blast: a flat score a shot made every upgrade and explosion
// lower the score, so a player who left the crates alone scored more.
constexpr float kPointsPerHitpoint = 2.5f;
constexpr float kSinkBonus = 25;           // extra score for the sinking shot, scaled by the way still to go
constexpr float kDefenceMapToughness = 5;  // hit points multiply by this on the defence map
constexpr float kBaseMoveSpeed = 0.9f;     // sailing speed at level 0
constexpr float kLevelsPerSpeedUnit = 17;  // levels that add 1 to the sailing speed

game::PlayerTally* currentPlayer() {
    game::Session* session = game::currentSession();
    return session ? session->tally() : nullptr;
}

bool onTarnholdLevel() {
    const game::LevelInfo* level = game::currentLevel();
    return level && level->kind() == LevelType::Tarnhold;
}

// currentTarget (0, 0, 0) means "no goal chosen"; tiny values count as zero.
bool isUnset(th::Vec3 v) { return v.sqrLength() < 1e-10f; }

}  // namespace

// --- public operations ----------------------------------------------------------------

void NPCBugger::setLevel(float lvl) {
    level = lvl;
    moveSpeed = lvl / kLevelsPerSpeedUnit + kBaseMoveSpeed;
}

float NPCBugger::AngleInRad(th::Vec3 vec1, th::Vec3 vec2) { return std::atan2(vec2.y - vec1.y, vec2.x - vec1.x); }

float NPCBugger::AngleInDeg(th::Vec3 vec1, th::Vec3 vec2) { return AngleInRad(vec1, vec2) * 180.0f / th::kPi; }

NPCDirection NPCBugger::directionForAngle(float theta) {
    // Single precision and the default round-half-to-even mode put the exact
    // boundaries (22.5, 67.5, ...) on the four main directions.
    const float quotient = (theta + 180.0f) / 45.0f;
    // Counts 45 degree sectors from -180: theta 0 gives 4, 90 gives 6, and 100 gives 6.2, rounded
    // to 6. A theta of 180 gives 8, the same heading as -180, and so wraps to 0.
    auto k = static_cast<int>(std::nearbyint(quotient));
    if (k >= 8 || k < 0) k = 0;
    return static_cast<NPCDirection>(k);
}

NPCDirection NPCBugger::headingOf(th::Vec3 from, th::Vec3 to) { return directionForAngle(AngleInDeg(from, to)); }

// --- initialisation and states ----------------------------------------------------------

void NPCBugger::Init() {
    NPCBase::Init();
    spawnPos = transform().position();
    if (th::GameObject* map = th::world().findWithTag("PathFinder")) {
        if (auto* defenceMap = map->getComponent<TarnholdLevel>()) {
            tarnholdLevel = defenceMap;
        }
    }
    if (onTarnholdLevel()) {
        hitWait = 0;
        hitpoints *= kDefenceMapToughness;
    }
}

void NPCBugger::GotoState(NPCState new_state) {
    NPCBase::GotoState(new_state);
    setAnimFloat("Speed", 0);
    switch (new_state) {
        case NPCState::Idle:
            // Makes the next Moving state plan a new leg. waitTime is the moment the wait began,
            // not its length.
            moveCalculated = false;
            waitTime = th::Time::levelTime();
            break;
        case NPCState::Distracted:
            startParticles(hitParticles);
            // On this map a hit does not halt the boat: it goes straight back to Moving, where the
            // path is dropped and can be searched again. moveCalculated is left alone, so a leg in
            // progress is sailed on to its end.
            if (onTarnholdLevel()) {
                GotoState(NPCState::Moving);
                return;
            }
            playDirectionalState("Stagger");
            break;
        case NPCState::Moving:
            setAnimFloat("Speed", 1);
            StateMovePrep();
            break;
        case NPCState::Dead:
            startParticles(dieParticles);
            playDirectionalState("Die");
            break;
        default: break;
    }
}

bool NPCBugger::StateIdle() {
    NPCBase::StateIdle();
    // The wait is drawn anew every step: with minWaitDuration 1 the boat never leaves before 1 s,
    // has a growing chance after that and is off soon after 2 s at the latest.
    const float wait = th::Random::range(minWaitDuration, 2 * minWaitDuration);
    if (th::Time::levelTime() > waitTime + wait) GotoState(NPCState::Moving);
    return true;
}

bool NPCBugger::StateDistracted() {
    const std::string idle = std::string("Idle") + directionName(direction);
    // A stagger that returns to idle by itself is over one pass after it
    // began, read on the fixed clock this step runs on. The controller's
    // own state changes in the frame's animation pass, so at 144 frames a
    // second it would be seen a step earlier or later than at 60, and the
    // same game would go differently.
    const float pass =
        game_platform::animOneShotLength(*gameObject(), std::string("Stagger") + directionName(direction), idle);
    if (pass > 0) {
        if (th::Time::levelTime() > state_change_time + pass) GotoState(NPCState::Idle);
    } else if (currentAnimState() == idle) {
        GotoState(NPCState::Idle);
    }
    return true;
}

bool NPCBugger::StateDead() {
    const float now = th::Time::levelTime();
    if (fadeStartTime == 0) fadeStartTime = now;
    const float t = th::clamp01((now - fadeStartTime) / fadeTime);
    game_platform::tintFirstSprite(*gameObject(), {1.5f, 0.8f, 0.8f, 0.75f * (1 - t)});
    // May remove this pirate: nothing may touch it afterwards.
    return NPCBase::StateDead();
}

// --- the shot ---------------------------------------------------------------------------

bool NPCBugger::takesShotNow() const {
    // Strictly past: two shots at the same level time never both count, even
    // with a hitWait of 0.
    return hitpoints > 0 && th::Time::levelTime() > hitTime + hitWait;
}

void NPCBugger::MouseClick() {
    const float now = th::Time::levelTime();
    if (!takesShotNow()) return;
    hitTime = now;
    if (!hitClips.empty()) playClip(pickRandom(hitClips), th::Random::range(0.85f, 1.15f), 0.1f);

    game::PlayerTally* player = currentPlayer();
    // The damage follows the player's gun, also for a tower's shot.
    const float damage = player && player->currentGun() == Gun::FastCannon ? kFastCannonDamage : kCannonDamage;
    const float taken = std::min(hitpoints, damage);
    hitpoints = std::max(0.0f, hitpoints - damage);
    if (hitpoints == 0) killedTime = now;
    const bool lethal = hitpoints == 0;

    GotoState(NPCState::Distracted);

    scoreDamage(taken, lethal);
}

void NPCBugger::ApplyDamage(DamageType dmgType, float force, float distance) {
    if (!(hitpoints > 0)) return;
    const float before = hitpoints;
    NPCBase::ApplyDamage(dmgType, force, distance);
    scoreDamage(before - hitpoints, hitpoints == 0);
}

void NPCBugger::scoreDamage(float taken, bool lethal) {
    game::PlayerTally* player = currentPlayer();
    float earned = kPointsPerHitpoint * taken;
    if (lethal) {
        float bonus = kSinkBonus;
        if (th::GameObject* goal = target.get()) {
            const th::Vec3 goalPos = goal->transform().position();
            const float fromSpawn = th::distance(spawnPos, goalPos);
            // A pirate that appeared on its target has no way to go: the plain
            // bonus, where the ratio would divide by zero.
            if (fromSpawn > 0) bonus = kSinkBonus * th::distance(transform().position(), goalPos) / fromSpawn;
        }
        earned += bonus;
    }
    if (!player) return;
    player->addScore(earned);
    player->addScoreEffect(transform().position(), earned);
}

// --- death -------------------------------------------------------------------------------

void NPCBugger::PlayDeathClip() {
    if (!dieClips.empty()) playClip(pickRandom(dieClips), th::Random::range(0.95f, 1.15f), 0.0f);
}

void NPCBugger::DropItem() {
    const game::LevelInfo* levelInfo = game::currentLevel();
    if (!levelInfo) return;
    // The chance is level / (2 x cap - level): with a cap of 10, level 5 drops in 5 of 15 cases
    // and level 10 in practically all.
    const float roll = th::Random::range(0.0f, 2.0f * static_cast<float>(levelInfo->pirateLevelCap()) - level);
    if (roll < level) NPCBase::DropItem();
}

void NPCBugger::Remove() {
    // Returning early only postpones the removal: StateDead calls again every step until the fade
    // is over and the sound has ended.
    if (!(th::Time::levelTime() > fadeStartTime + fadeTime) || soundPlaying()) return;
    for (auto& effect : particleObjects) {
        if (th::GameObject* o = effect.get()) th::destroyImmediate(o);
    }
    particleObjects.clear();
    NPCBase::Remove();
}

// --- helpers -------------------------------------------------------------------------------

void NPCBugger::StateMovePrep() {
    // searchPath does nothing while a path is set, so dropping it is what allows a new search from
    // the present position.
    path = nullptr;
    pathAtPoint = 0;
}

void NPCBugger::GoingLeft() {
    const th::Vec3 s = transform().localScale();
    transform().setLocalScale({-std::fabs(s.x), s.y, 0});
}

void NPCBugger::GoingRight() {
    const th::Vec3 s = transform().localScale();
    transform().setLocalScale({std::fabs(s.x), s.y, 0});
}

void NPCBugger::startParticles(const std::vector<const th::Template*>& templates) {
    th::Transform& t = transform();
    for (const th::Template* effect : templates) {
        if (!effect) continue;
        th::GameObject* copy = th::instantiate(effect, t.position(), t.rotation());
        if (!copy) continue;
        game_platform::playParticles(*copy);
        particleObjects.emplace_back(copy);
    }
}

void NPCBugger::playDirectionalState(const char* prefix) {
    playAnimState(std::string(prefix) + directionName(direction));
}

// --- the Moving state ----------------------------------------------------------------------

bool NPCBugger::StateMoving() {
    // The order matters: the goal depends on the path, the leg is planned from the goal, and sail
    // needs the planned leg.
    searchPath();
    chooseGoal();
    if (!moveCalculated) planLeg();
    sail();
    return true;
}

PathfindingAStar* NPCBugger::livePathFinder() const {
    TarnholdLevel* map = tarnholdLevel.get();
    // The map owns the path finder: once the map is gone the pointer is stale.
    return map ? map->pathFinder.get() : nullptr;
}

void NPCBugger::searchPath() {
    PathfindingAStar* finder = livePathFinder();
    th::GameObject* goal = target.get();
    if (!finder || !goal || path) return;
    const th::Vec3 pos = transform().position();
    const th::Vec3 goalPos = goal->transform().position();
    // Stops half a unit short so the target's own collider does not count,
    // and leaves out the pirate's own colliders, which contain the start.
    // Within half a unit of the target there is nothing left to search.
    const float length = th::distance(pos, goalPos) - 0.5f;
    if (!(length > 0) ||
        !game_platform::rayHits(pos.xy(), (goalPos - pos).xy(), length, game_platform::kDefaultMask, gameObject()))
        return;
    TarnholdLevel& map = *tarnholdLevel.get();
    const auto from = map.worldToCell(pos);
    const auto to = map.worldToCell(goalPos);
    finder->FindPath(npcNumber, from[0], from[1], to[0], to[1]);
    path = finder->GetPath(npcNumber);
    pathAtPoint = 0;
}

th::Vec3 NPCBugger::pathPoint(int index) const {
    // Needs a path and an index inside it; neither is checked here.
    const auto& cell = (*path)[static_cast<std::size_t>(index)];
    TarnholdLevel* map = tarnholdLevel.get();
    return map ? map->cellToWorld(cell[0], cell[1]) : th::Vec3{};
}

void NPCBugger::chooseGoal() {
    const bool hasPath = path && !path->empty() && tarnholdLevel;
    // Only a cleared currentTarget takes the next path point. In the later steps of a leg the
    // branch below overwrites it with the target's position, which does not turn the boat, as it
    // steers by moveEnd.
    if (hasPath && isUnset(currentTarget)) {
        currentTarget = pathPoint(pathAtPoint);
        // Looks up to five cells ahead but not past the end: from point 2 of 6 cells this gives
        // min(7, 5) = 5.
        const int ahead = std::min(pathAtPoint + 5, static_cast<int>(path->size()) - 1);
        const th::Vec3 lookAt = pathPoint(ahead);
        const th::Vec2 from = transform().position().xy();
        const th::Vec2 toward = lookAt.xy() - from;
        // With no obstacle between, the boat sails straight to the cell ahead and skips the ones
        // before it; pathAtPoint jumps too, so the path goes on from there.
        if (!game_platform::rayHits(from, toward, toward.length(), game_platform::kObstacleMask)) {
            currentTarget = lookAt;
            pathAtPoint = ahead;
        }
    } else if (th::GameObject* goal = target.get()) {
        currentTarget = goal->transform().position();
    }
}

th::Vec3 NPCBugger::wanderEnd() const {
    const float angle = th::Random::range(0.0f, 360.0f) * th::kDegToRad;
    const float radius = th::Random::range(minMoveDist, 2 * minMoveDist);
    th::Vec3 end = spawnPos + th::Vec3{radius * std::sin(angle), radius * std::cos(angle), 0};
    if (game_platform::hasMainCamera()) {
        th::Vec3 vp = game_platform::worldToViewport(end);
        // Keeps the goal in view and out of the top fifth: (1.2, 0.95) becomes (0.9, 0.8). The
        // goal may then lie closer to the spawn point than minMoveDist.
        vp.x = std::clamp(vp.x, 0.1f, 0.9f);
        vp.y = std::clamp(vp.y, 0.0f, 0.8f);
        end = game_platform::viewportToWorld(vp);
    }
    return {end.x, end.y, 0};
}

void NPCBugger::planLeg() {
    moveStart = transform().position();
    moveEnd = target ? currentTarget : wanderEnd();
    moveCalculated = true;
    // Despite its name this is the leg's length in world units, and moveCurTime is the fraction
    // sailed, counted from 0 to 1.
    moveTime = th::distance(moveStart, moveEnd);
    moveCurTime = 0;
    direction = headingOf(moveStart, moveEnd);
    setAnimInt("Direction", static_cast<int>(direction));
    playDirectionalState("Move");
}

void NPCBugger::sail() {
    // A leg of 3 units at speed 0.9 with a 0.02 s step advances 0.9 x 0.02 / 3 = 0.006 per step,
    // just over 3 s in all. Positions come from the planned line, so a push sideways is undone at
    // the next step.
    if (th::distance(transform().position(), moveEnd) > 0.1f) {
        // A leg of no length that the pirate was pushed off counts as sailed.
        moveCurTime = moveTime > 0 ? moveCurTime + moveSpeed * th::Time::fixedStep() / moveTime : 1.0f;
        transform().setPosition(th::lerp(moveStart, moveEnd, th::clamp01(moveCurTime)));
        return;
    }
    // Cleared so that chooseGoal picks the next path point, not the old goal.
    currentTarget = {};
    if (path && pathAtPoint < static_cast<int>(path->size()) - 1) {
        ++pathAtPoint;
        moveCalculated = false;
        return;
    }
    GotoState(NPCState::Idle);
    setAnimInt("Direction", static_cast<int>(direction));
    playDirectionalState("Idle");
}
